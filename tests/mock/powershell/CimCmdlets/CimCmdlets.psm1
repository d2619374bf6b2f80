# A stand-in for Get-CimInstance, which PowerShell has only on Windows: the one class the host
# check asks for, Win32_OperatingSystem, with the product type of the test domain's machine
# (the JSON file named by QUORVEL_TEST_DOMAIN; 1 workstation, 2 domain controller, 3 server).

Set-StrictMode -Version 2

function Get-CimInstance {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0)]
        [string]$ClassName
    )
    if ($ClassName -ne 'Win32_OperatingSystem') {
        throw "The stand-in knows only Win32_OperatingSystem, not $ClassName."
    }
    $domain = [System.IO.File]::ReadAllText($env:QUORVEL_TEST_DOMAIN, [System.Text.Encoding]::UTF8) |
        ConvertFrom-Json
    [pscustomobject]@{
        PSTypeName  = 'Microsoft.Management.Infrastructure.CimInstance#root/cimv2/Win32_OperatingSystem'
        Caption     = 'Microsoft Windows Server 2022 Standard'
        ProductType = [uint32]$domain.domain.ProductType
    }
}

Export-ModuleMember -Function Get-CimInstance
