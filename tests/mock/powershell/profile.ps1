# The profile of the test machine's user: PowerShell loads it before every -Command, as Windows
# PowerShell loads a user's profile. It stands in for the one registry value the user collection
# script reads, the time-zone bias, which PowerShell has no registry drive for off Windows.
#   QUORVEL_TEST_TIMEZONE_BIAS   the Bias value in minutes; unset, the key cannot be read, as on
#                                a machine whose registry refuses it

function Get-ItemProperty {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0)]
        [string[]]$Path,
        [Parameter(Position = 1)]
        [string[]]$Name
    )
    $key = 'HKLM:\System\CurrentControlSet\Control\TimeZoneInformation'
    $bias = $env:QUORVEL_TEST_TIMEZONE_BIAS
    if ($Path.Count -eq 1 -and $Path[0] -eq $key -and -not [string]::IsNullOrEmpty($bias)) {
        # The registry keeps Bias as a REG_DWORD: an Int32, negative east of UTC.
        return [pscustomobject]@{
            PSPath       = 'Microsoft.PowerShell.Core\Registry::HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\TimeZoneInformation'
            Bias         = [int]::Parse($bias, [Globalization.CultureInfo]::InvariantCulture)
            StandardBias = 0
            DaylightBias = -60
        }
    }
    Microsoft.PowerShell.Management\Get-ItemProperty @PSBoundParameters
}
