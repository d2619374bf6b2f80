# The Quorvel e-mail script: sends the report e-mail through the platform's SMTP client.
# Every value comes from this process's environment and is used only as data; the first
# failing statement ends the script with the reason on standard error and a non-zero exit.
$ErrorActionPreference = 'Stop'
try {
    $server = [string]$env:QUORVEL_MAIL_SERVER
    $portText = [string]$env:QUORVEL_MAIL_PORT
    $user = [string]$env:QUORVEL_MAIL_USER
    $password = [string]$env:QUORVEL_MAIL_PASSWORD
    $from = [string]$env:QUORVEL_MAIL_FROM
    $to = [string]$env:QUORVEL_MAIL_TO
    $attachmentPath = [string]$env:QUORVEL_MAIL_ATTACHMENT
    $timeoutText = [string]$env:QUORVEL_MAIL_TIMEOUT
    # Nothing started from here needs the password.
    Remove-Item -Path Env:QUORVEL_MAIL_PASSWORD -ErrorAction SilentlyContinue

    $port = [int]::Parse($portText, [Globalization.CultureInfo]::InvariantCulture)
    $message = [System.Net.Mail.MailMessage]::new()
    $message.From = [System.Net.Mail.MailAddress]::new($from)
    $message.To.Add($to)
    $message.Subject = 'Quorvel System - Test Email'
    $message.Body = 'Test email.'
    $attachment = [System.Net.Mail.Attachment]::new($attachmentPath, 'application/pdf')
    $attachment.Name = 'Quorvel.pdf'
    $message.Attachments.Add($attachment)

    $client = [Net.Mail.SmtpClient]::new($server, $port)
    # The bound of the whole send, in milliseconds; Quorvel stops the script soon after it.
    $client.Timeout = [int]::Parse($timeoutText, [Globalization.CultureInfo]::InvariantCulture) * 1000
    # Always: the client secures the connection with STARTTLS before it signs in.
    $client.EnableSsl = $true
    $client.Credentials = [System.Net.NetworkCredential]::new($user, $password)
    $client.Send($message)
    $attachment.Dispose()
    $message.Dispose()
    Write-Output 'Quorvel-Mail: sent'
} catch {
    $failure = $_.Exception
    $reason = $failure.Message
    while ($null -ne $failure.InnerException) {
        $failure = $failure.InnerException
        $reason = $reason + ' ' + $failure.Message
    }
    $reason = ($reason -replace '\s+', ' ').Trim()
    [Console]::Error.WriteLine($reason)
    Write-Output ('Quorvel-Mail: failed: ' + $reason)
    exit 1
}
