# Quorvel user collection: prints every user account of the domain as one compact JSON array of
# user records on standard output, or nothing at all when the directory cannot be read.

# Redirected output would otherwise be written in the OEM code page and mangle non-ASCII names.
[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false
# Errors in Windows PowerShell's plain layout, whose first line names the failing command, also
# where a newer PowerShell would draw them in colour over several lines.
$ErrorView = "NormalView"
if ($null -ne $PSStyle) { $PSStyle.OutputRendering = "PlainText" }

# Dates are written in the invariant culture: the user's own would put its time separator for
# ":" (a Finnish "03.22.41") or count years in its own calendar (a Thai 2570), which no reader
# of the records takes for a timestamp.
$Invariant = [Globalization.CultureInfo]::InvariantCulture
$ClientID = 1
$TimeCreated = (Get-Date).ToString("yyyy-MM-dd HH:mm:ss", $Invariant)
$Domain = (Get-ADDomainController).DefaultPartition
$Users = Get-ADUser -Filter * -SearchBase $Domain -Properties *
$Hours = [byte[]](@(255) * 21)

# Domain Admins is found by its well-known SID (the domain SID and 512), as the LDAP collection
# finds it: a name match would miss a localised or renamed group and take any group whose name
# merely contains the words. Without it no account counts as a domain admin.
$DomainAdminsDn = $null
try {
    $DomainSid = (Get-ADDomain).DomainSID.Value
    $DomainAdminsDn = (Get-ADGroup -Identity "$DomainSid-512").DistinguishedName
} catch {
    $DomainAdminsDn = $null
}

# The standard bias only: logon hours are shown in local standard time, whatever the date.
$Bias = 0
$TimeZone = Get-ItemProperty -Path "HKLM:\System\CurrentControlSet\Control\TimeZoneInformation"
if ($null -ne $TimeZone -and $null -ne $TimeZone.Bias) {
    $Bias = [int][Math]::Round([double]$TimeZone.Bias / 60, [MidpointRounding]::AwayFromZero)
}

# The directory keeps 168 bits, one per UTC hour of the week from Sunday 00:00; the result has
# one character per local hour. Every slot is written, so nothing carries over between accounts.
function OctetToHours ($Octet) {
    $LH = New-Object 'string[]' 168
    for ($j = 0; $j -le 20; $j++) {
        for ($k = 7; $k -ge 0; $k--) {
            $m = 8 * $j + $k - $Bias
            if ($m -lt 0) { $m = $m + 168 }
            if ($m -gt 167) { $m = $m - 168 }
            if ($Octet[$j] -band [int][Math]::Pow(2, $k)) { $LH[$m] = "1" } else { $LH[$m] = "0" }
        }
    }
    return [String]::Join("", $LH)
}

$FinalTable = @()
foreach ($User in $Users) {
    $SamAccountName = $User.SamAccountName
    $Enabled = $User.Enabled
    $EmailAddress = $User.EmailAddress
    $LastLogon = $User.LastLogonDate
    $PasswordExpired = $User.PasswordExpired
    $SmartcardLogonRequired = $User.SmartcardLogonRequired
    $PasswordNotRequired = $User.PasswordNotRequired
    $UserLogonHours = $User.logonHours
    $DisplayName = $User.DisplayName
    $GivenName = $User.GivenName
    $Surname = $User.Surname
    $PasswordNeverExpires = $User.PasswordNeverExpires

    # Direct memberships only: nested groups and the primary group do not count. Distinguished
    # names compare ignoring letter case (-eq on text does).
    $MemberOf = Get-ADUser -Identity $SamAccountName -Properties MemberOf | Select-Object -ExpandProperty MemberOf
    $DomainAdmin = $false
    foreach ($GroupDn in $MemberOf) {
        if ($null -ne $DomainAdminsDn -and "$GroupDn" -eq $DomainAdminsDn) { $DomainAdmin = $true }
    }

    $NeverLoggedIn = ($null -eq $LastLogon)
    if ($NeverLoggedIn) {
        $DaysAgo = "-1"
        $LastLogonDate = "1900-01-01 00:00:00"
    } else {
        # Calendar days: both dates lose their time of day before they are compared. They go to
        # New-TimeSpan as dates, not texts: a text would be read in the user's culture, which
        # takes "01/02/2027" for the 1st of February wherever the day comes first.
        $StartDay = ([DateTime]$LastLogon).Date
        $Today = (Get-Date).Date
        $DaysAgo = (New-TimeSpan -Start $StartDay -End $Today).Days
        $LastLogonDate = ([DateTime]$LastLogon).ToString("yyyy-MM-dd HH:mm:ss", $Invariant)
    }

    if ("$Enabled" -eq "True") {
        if ("$UserLogonHours" -eq "") {
            $LogonHours = OctetToHours $Hours
        } else {
            $LogonHours = OctetToHours $UserLogonHours
        }
    } else {
        $LogonHours = "N/A"
    }

    $Record = New-Object psobject -Property @{
        ClientID             = $ClientID
        Account              = $SamAccountName
        Enabled              = $Enabled
        EmailAddress         = $EmailAddress
        LastLogonDate        = $LastLogonDate
        DaysAgo              = $DaysAgo
        PasswordExpired      = $PasswordExpired
        DomainAdmin          = $DomainAdmin
        NeverLoggedIn        = $NeverLoggedIn
        Smartcard            = $SmartcardLogonRequired
        PwdRequired          = $PasswordNotRequired
        TimeCreated          = $TimeCreated
        LogonHours           = $LogonHours
        DisplayName          = $DisplayName
        GivenName            = $GivenName
        Surname              = $Surname
        PasswordNeverExpires = $PasswordNeverExpires
    }
    $FinalTable += $Record
}

# Always an array, also for a single account; nothing at all when no account was read.
if ($FinalTable.Count -gt 0) {
    ConvertTo-Json -Compress -InputObject @($FinalTable)
}
