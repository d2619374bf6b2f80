# The stand-in's manifest. It names what the module exports, so that PowerShell loads the module
# on the first call of any of these: Get-ADUser and Get-ADComputer are made as the module loads,
# where a module without a manifest would hide them from that lookup.
@{
    RootModule        = 'ActiveDirectory.psm1'
    ModuleVersion     = '1.0.0.0'
    FunctionsToExport = @('Get-ADDomain', 'Get-ADDomainController', 'Get-ADUser', 'Get-ADComputer',
        'Get-ADGroup', 'Get-ADGroupMember', 'Get-ADRootDSE', 'Get-ADObject', 'Get-Acl')
    CmdletsToExport   = @()
    VariablesToExport = @()
    AliasesToExport   = @()
}
