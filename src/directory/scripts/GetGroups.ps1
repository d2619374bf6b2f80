# Quorvel group collection: prints the members of six privileged and built-in groups as one
# compact JSON array of group member records on standard output.

# Redirected output would otherwise be written in the OEM code page and mangle non-ASCII names.
[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false
# Errors in Windows PowerShell's plain layout, whose first line names the failing command, also
# where a newer PowerShell would draw them in colour over several lines.
$ErrorView = "NormalView"
if ($null -ne $PSStyle) { $PSStyle.OutputRendering = "PlainText" }

$FinalTable = @()

# Looked up by well-known SID, so that a domain whose groups carry localised names still finds
# them; the records keep the English names.
$DomainSid = (Get-ADDomain).DomainSID.Value
$Groups = [ordered]@{
    "Domain Admins"               = "$DomainSid-512"
    "Domain Users"                = "$DomainSid-513"
    "Enterprise Admins"           = "$DomainSid-519"
    "Schema Admins"               = "$DomainSid-518"
    "Group Policy Creator Owners" = "$DomainSid-520"
    "Administrators"              = "S-1-5-32-544"
}

foreach ($GroupName in $Groups.Keys) {
    $Rows = @()
    try {
        # Only the members Get-ADUser can read: a computer or a managed service account among
        # them would stop the whole query, and the group would show as one error row.
        $Members = Get-ADGroupMember -Identity $Groups[$GroupName] -Recursive |
            Where-Object { $_.objectClass -eq "user" -or $_.objectClass -eq "inetOrgPerson" } |
            Get-ADUser -Property DisplayName |
            Select "GivenName", "Surname", "Name", "DisplayName"
        foreach ($Member in $Members) {
            # The selection has dropped the SAM account name, so Account is always null here.
            $Rows += New-Object psobject -Property @{
                Account     = $Member.SamAccountName
                GivenName   = $Member.GivenName
                Surname     = $Member.Surname
                AccountName = $Member.Name
                Group       = $GroupName
            }
        }
    } catch {
        $Rows = @(New-Object psobject -Property @{
            Account     = "GPO-ERROR"
            GivenName   = "GivenName-ERROR"
            Surname     = "Surname-ERROR"
            AccountName = "GPO-ERROR"
            Group       = $GroupName
        })
    }
    $FinalTable += $Rows
}

# Always an array, also for a single record; nothing at all when there is none.
if ($FinalTable.Count -gt 0) {
    ConvertTo-Json -Compress -InputObject @($FinalTable)
}
