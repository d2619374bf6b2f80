# Quorvel computer collection: prints every computer account of the domain as one compact JSON
# array of computer records on standard output, or nothing at all when the directory cannot be
# read.

# Redirected output would otherwise be written in the OEM code page and mangle non-ASCII names.
[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false
# Errors in Windows PowerShell's plain layout, whose first line names the failing command, also
# where a newer PowerShell would draw them in colour over several lines.
$ErrorView = "NormalView"
if ($null -ne $PSStyle) { $PSStyle.OutputRendering = "PlainText" }

# Dates are written in the invariant culture: the user's own may put another time separator
# for ":" or count years in another calendar, and the report reads Lastlogon as a timestamp.
$Invariant = [Globalization.CultureInfo]::InvariantCulture
$FinalTable = @()
$TimeCreated = (Get-Date).ToString("yyyy-MM-dd HH:mm:ss", $Invariant)
$Computers = Get-ADComputer -Filter *

foreach ($Computer in $Computers) {
    $Details = Get-ADComputer -Identity $Computer.Name -Properties "lastlogontimestamp", "OperatingSystem", "Enabled", "IPv4Address"

    # A computer that never logged on has no time stamp: it counts as the file-time origin.
    $Stamp = $Details.lastLogonTimestamp
    if ($null -eq $Stamp) { $Stamp = 0 }

    $FinalTable += New-Object psobject -Property @{
        CompEnabled     = $Details.Enabled
        ComputerName    = $Details.Name
        Lastlogon       = [DateTime]::FromFileTime($Stamp).ToString("yyyy-MM-dd HH:mm:ss", $Invariant)
        TimeCreated     = $TimeCreated
        IPv4Address     = $Details.IPv4Address
        ClientID        = $null
        OperatingSystem = $Details.OperatingSystem
    }
}

# Always an array, also for a domain with one computer; nothing at all when none was read.
if ($FinalTable.Count -gt 0) {
    ConvertTo-Json -Compress -InputObject @($FinalTable)
}
