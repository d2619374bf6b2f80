# A stand-in for the Active Directory module of Windows PowerShell, for running the collection
# scripts on a machine without a domain: the cmdlets they call, answering from the small domain
# of the JSON file named by QUORVEL_TEST_DOMAIN, with objects shaped as the module's own
# (property names and types, null where the directory holds nothing, one object rather than an
# array of one). Written for Windows PowerShell 5.1 and PowerShell 7 alike: no -AsHashtable, and
# the file is read as UTF-8 whatever the default encoding.

Set-StrictMode -Version 2

function Read-TestDomain {
    $path = $env:QUORVEL_TEST_DOMAIN
    if ([string]::IsNullOrEmpty($path)) {
        throw 'QUORVEL_TEST_DOMAIN names no domain file for the Active Directory stand-in.'
    }
    return [System.IO.File]::ReadAllText($path, [System.Text.Encoding]::UTF8) | ConvertFrom-Json
}

$script:Domain = Read-TestDomain
$script:DomainDn = [string]$script:Domain.domain.DistinguishedName
$script:DomainSid = [string]$script:Domain.domain.DomainSID

# SecurityIdentifier is Windows-only in .NET; this object offers what callers use of it.
function New-Sid([string]$Text) {
    $sid = [pscustomobject]@{ PSTypeName = 'System.Security.Principal.SecurityIdentifier'; Value = $Text }
    $sid | Add-Member -MemberType ScriptMethod -Name ToString -Value { $this.Value } -Force
    return $sid
}

function Get-EntrySid($Entry) {
    if ($Entry.PSObject.Properties['SID']) { return [string]$Entry.SID }
    return $script:DomainSid + '-' + $Entry.RID
}

# The same entry always gets the same GUID, made from its SID.
function Get-EntryGuid([string]$Sid) {
    $md5 = [System.Security.Cryptography.MD5]::Create()
    return [guid]::new($md5.ComputeHash([System.Text.Encoding]::UTF8.GetBytes($Sid)))
}

function Get-EntryDn($Entry, [string]$Container) {
    if ($Entry.PSObject.Properties['SID'] -and ([string]$Entry.SID).StartsWith('S-1-5-32-')) {
        $Container = 'CN=Builtin'
    }
    return 'CN=' + $Entry.Name + ',' + $Container + ',' + $script:DomainDn
}

function Get-LastLogon($User) {
    if ($null -eq $User.LastLogon) { return $null }
    $at = [TimeSpan]::Parse([string]$User.LastLogon.At, [Globalization.CultureInfo]::InvariantCulture)
    return (Get-Date).Date.AddDays(-[int]$User.LastLogon.DaysAgo).Add($at)
}

# Every object of the domain with its directory attributes, found by DN, SID, GUID or name.
$script:Objects = [System.Collections.Generic.List[object]]::new()
foreach ($group in $script:Domain.groups) {
    $sid = Get-EntrySid $group
    $script:Objects.Add([pscustomobject]@{
            Kind = 'group'; Entry = $group; Sid = $sid; Guid = (Get-EntryGuid $sid)
            Dn = (Get-EntryDn $group 'CN=Users'); Sam = [string]$group.Name
            Rid = $(if ($group.PSObject.Properties['RID']) { [int]$group.RID } else { 0 })
        })
}
foreach ($user in $script:Domain.users) {
    $sid = Get-EntrySid $user
    $script:Objects.Add([pscustomobject]@{
            Kind = 'user'; Entry = $user; Sid = $sid; Guid = (Get-EntryGuid $sid)
            Dn = (Get-EntryDn $user 'CN=Users'); Sam = [string]$user.SamAccountName; Rid = [int]$user.RID
        })
}
foreach ($computer in $script:Domain.computers) {
    $sid = Get-EntrySid $computer
    $script:Objects.Add([pscustomobject]@{
            Kind = 'computer'; Entry = $computer; Sid = $sid; Guid = (Get-EntryGuid $sid)
            Dn = (Get-EntryDn $computer 'CN=Computers'); Sam = [string]$computer.Name + '$'
            Rid = [int]$computer.RID
        })
}

# The module's error when an identity matches nothing: a terminating error, as the real
# cmdlets raise it (a caller's try/catch sees it).
function Stop-NotFound($Cmdlet, $Identity) {
    $exception = [System.Management.Automation.ItemNotFoundException]::new(
        "Cannot find an object with identity: '$Identity' under: '$script:DomainDn'.")
    $record = [System.Management.Automation.ErrorRecord]::new($exception,
        'ActiveDirectoryCmdlet:Microsoft.ActiveDirectory.Management.ADIdentityNotFoundException',
        [System.Management.Automation.ErrorCategory]::ObjectNotFound, $Identity)
    $Cmdlet.ThrowTerminatingError($record)
}

function Find-Object($Cmdlet, $Identity, [string]$Kind) {
    $key = $Identity
    if ($Identity -is [psobject] -and $Identity.PSObject.Properties['DistinguishedName']) {
        $key = $Identity.DistinguishedName
    }
    $text = [string]$key
    foreach ($object in $script:Objects) {
        if ($object.Kind -ne $Kind) { continue }
        if ($text -eq $object.Dn -or $text -eq $object.Sid -or $text -eq [string]$object.Guid -or
            $text -eq $object.Sam -or ($Kind -eq 'computer' -and $text -eq $object.Entry.Name)) {
            return $object
        }
    }
    Stop-NotFound $Cmdlet $text
}

# The groups an object is a direct member of (its primary group is not among them).
function Get-DirectGroups($Object) {
    foreach ($candidate in $script:Objects) {
        if ($candidate.Kind -eq 'group' -and (Test-MemberName $candidate $Object)) { $candidate }
    }
}

# A group's Members name users, computers and groups by their name or SAM account name.
function Test-MemberName($Group, $Object) {
    foreach ($name in @($Group.Entry.Members)) {
        if ($name -eq [string]$Object.Entry.Name -or $name -eq $Object.Sam) { return $true }
    }
    return $false
}

function Get-DirectMembers($Group) {
    foreach ($object in $script:Objects) {
        if (Test-MemberName $Group $object) { $object }
    }
    # Members by their primary group, as the module lists them too.
    foreach ($object in $script:Objects) {
        if ($object.Kind -eq 'user' -and $Group.Rid -ne 0 -and [int]$object.Entry.PrimaryGroupRID -eq $Group.Rid) {
            $object
        }
    }
}

function Select-Properties($Result, $Object, [string[]]$Requested, [hashtable]$Extended) {
    $all = $Requested -contains '*'
    foreach ($name in @($Extended.Keys | Sort-Object)) {
        $wanted = $all -or ($Requested | Where-Object { $_ -eq $name })
        if ($wanted) { $Result | Add-Member -MemberType NoteProperty -Name $name -Value $Extended[$name] }
    }
    return $Result
}

function New-ADObjectResult([string]$TypeName, $Object, [System.Collections.Specialized.OrderedDictionary]$Defaults) {
    $properties = [ordered]@{ PSTypeName = $TypeName }
    foreach ($key in $Defaults.Keys) { $properties[$key] = $Defaults[$key] }
    return [pscustomobject]$properties
}

function ConvertTo-ADUser($Object, [string[]]$Properties) {
    $user = $Object.Entry
    $lastLogon = Get-LastLogon $user
    $result = New-ADObjectResult 'Microsoft.ActiveDirectory.Management.ADUser' $Object ([ordered]@{
            DistinguishedName = $Object.Dn
            Enabled           = [bool]$user.Enabled
            GivenName         = $user.GivenName
            Name              = [string]$user.Name
            ObjectClass       = 'user'
            ObjectGUID        = $Object.Guid
            SamAccountName    = $Object.Sam
            SID               = (New-Sid $Object.Sid)
            Surname           = $user.Surname
            UserPrincipalName = $Object.Sam + '@' + $script:Domain.domain.DNSRoot
        })
    $memberOf = [string[]]@(Get-DirectGroups $Object | ForEach-Object { $_.Dn })
    $extended = @{
        DisplayName            = $user.DisplayName
        EmailAddress           = $user.EmailAddress
        LastLogonDate          = $lastLogon
        lastLogonTimestamp     = $(if ($null -eq $lastLogon) { $null } else { $lastLogon.ToFileTime() })
        MemberOf               = $memberOf
        PasswordExpired        = [bool]$user.PasswordExpired
        PasswordNeverExpires   = [bool]$user.PasswordNeverExpires
        PasswordNotRequired    = [bool]$user.PasswordNotRequired
        SmartcardLogonRequired = [bool]$user.SmartcardLogonRequired
        primaryGroupID         = [int]$user.PrimaryGroupRID
    }
    # An attribute the directory does not hold is left out of -Properties *.
    if ($null -ne $user.logonHours) { $extended.logonHours = [byte[]]@($user.logonHours) }
    return Select-Properties $result $Object $Properties $extended
}

function ConvertTo-ADComputer($Object, [string[]]$Properties) {
    $computer = $Object.Entry
    $result = New-ADObjectResult 'Microsoft.ActiveDirectory.Management.ADComputer' $Object ([ordered]@{
            DistinguishedName = $Object.Dn
            DNSHostName       = ([string]$computer.Name).ToLowerInvariant() + '.' + $script:Domain.domain.DNSRoot
            Enabled           = [bool]$computer.Enabled
            Name              = [string]$computer.Name
            ObjectClass       = 'computer'
            ObjectGUID        = $Object.Guid
            SamAccountName    = $Object.Sam
            SID               = (New-Sid $Object.Sid)
            UserPrincipalName = $null
        })
    $extended = @{
        IPv4Address     = $computer.IPv4Address
        OperatingSystem = $computer.OperatingSystem
    }
    if ($null -ne $computer.lastLogonTimestamp) { $extended.lastLogonTimestamp = [long]$computer.lastLogonTimestamp }
    return Select-Properties $result $Object $Properties $extended
}

function ConvertTo-ADPrincipal($Object) {
    return New-ADObjectResult 'Microsoft.ActiveDirectory.Management.ADPrincipal' $Object ([ordered]@{
            distinguishedName = $Object.Dn
            name              = [string]$Object.Entry.Name
            objectClass       = $Object.Kind
            objectGUID        = $Object.Guid
            SamAccountName    = $Object.Sam
            SID               = (New-Sid $Object.Sid)
        })
}

function Test-UnderBase([string]$Dn, [string]$SearchBase) {
    return [string]::IsNullOrEmpty($SearchBase) -or $Dn.EndsWith($SearchBase, [StringComparison]::OrdinalIgnoreCase)
}

# The accounts of one kind that -Identity names (one, or the module's error) or that -Filter *
# finds under -SearchBase, in the directory's order.
function Find-Accounts($Cmdlet, [string]$Kind, $Identity, [string]$Filter, [string]$SearchBase) {
    if ($Cmdlet.ParameterSetName -eq 'Identity') { return Find-Object $Cmdlet $Identity $Kind }
    if ($Filter -ne '*') { throw 'The stand-in understands only -Filter *.' }
    foreach ($object in $script:Objects) {
        if ($object.Kind -eq $Kind -and (Test-UnderBase $object.Dn $SearchBase)) { $object }
    }
}

function Get-ADDomain {
    [CmdletBinding()]
    param()
    $d = $script:Domain.domain
    [pscustomobject]@{
        PSTypeName        = 'Microsoft.ActiveDirectory.Management.ADDomain'
        DistinguishedName = $script:DomainDn
        DNSRoot           = [string]$d.DNSRoot
        DomainSID         = (New-Sid $script:DomainSid)
        Name              = ([string]$d.DNSRoot).Split('.')[0]
        NetBIOSName       = [string]$d.NetBIOSName
    }
}

function Get-ADDomainController {
    [CmdletBinding()]
    param()
    $d = $script:Domain.domain
    [pscustomobject]@{
        PSTypeName       = 'Microsoft.ActiveDirectory.Management.ADDomainController'
        DefaultPartition = $script:DomainDn
        Domain           = [string]$d.DNSRoot
        HostName         = ([string]$d.DomainController).ToLowerInvariant() + '.' + $d.DNSRoot
        Name             = [string]$d.DomainController
    }
}

function Get-ADUser {
    [CmdletBinding(DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        $Identity,
        [Parameter(ParameterSetName = 'Filter', Mandatory = $true)]
        [string]$Filter,
        [Parameter(ParameterSetName = 'Filter')]
        [string]$SearchBase,
        [Alias('Property')]
        [string[]]$Properties = @()
    )
    process {
        foreach ($object in @(Find-Accounts $PSCmdlet 'user' $Identity $Filter $SearchBase)) {
            ConvertTo-ADUser $object $Properties
        }
    }
}

function Get-ADComputer {
    [CmdletBinding(DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        $Identity,
        [Parameter(ParameterSetName = 'Filter', Mandatory = $true)]
        [string]$Filter,
        [Parameter(ParameterSetName = 'Filter')]
        [string]$SearchBase,
        [Alias('Property')]
        [string[]]$Properties = @()
    )
    process {
        foreach ($object in @(Find-Accounts $PSCmdlet 'computer' $Identity $Filter $SearchBase)) {
            ConvertTo-ADComputer $object $Properties
        }
    }
}

function Get-ADGroup {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        $Identity
    )
    process {
        $group = Find-Object $PSCmdlet $Identity 'group'
        $result = New-ADObjectResult 'Microsoft.ActiveDirectory.Management.ADGroup' $group ([ordered]@{
                DistinguishedName = $group.Dn
                GroupCategory     = 'Security'
                GroupScope        = 'Global'
                Name              = [string]$group.Entry.Name
                ObjectClass       = 'group'
                ObjectGUID        = $group.Guid
                SamAccountName    = $group.Sam
                SID               = (New-Sid $group.Sid)
            })
        return $result
    }
}

# With -Recursive: every member that is no group, reached directly or through nested groups,
# each once, in the order met.
function Get-ADGroupMember {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        $Identity,
        [switch]$Recursive
    )
    process {
        $group = Find-Object $PSCmdlet $Identity 'group'
        if (-not $Recursive) {
            foreach ($member in @(Get-DirectMembers $group)) { ConvertTo-ADPrincipal $member }
            return
        }
        $seen = @{}
        $visited = @{ $group.Dn = $true }
        $pending = [System.Collections.Generic.Queue[object]]::new()
        $pending.Enqueue($group)
        while ($pending.Count -gt 0) {
            foreach ($member in @(Get-DirectMembers $pending.Dequeue())) {
                if ($member.Kind -eq 'group') {
                    if (-not $visited.ContainsKey($member.Dn)) {
                        $visited[$member.Dn] = $true
                        $pending.Enqueue($member)
                    }
                } elseif (-not $seen.ContainsKey($member.Dn)) {
                    $seen[$member.Dn] = $true
                    ConvertTo-ADPrincipal $member
                }
            }
        }
    }
}

Export-ModuleMember -Function Get-ADDomain, Get-ADDomainController, Get-ADUser, Get-ADComputer,
    Get-ADGroup, Get-ADGroupMember
