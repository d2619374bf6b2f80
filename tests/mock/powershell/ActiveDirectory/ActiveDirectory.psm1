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

function Test-Field($Entry, [string]$Name) {
    return $null -ne $Entry.PSObject.Properties[$Name]
}

function Get-Field($Entry, [string]$Name) {
    if (Test-Field $Entry $Name) { return $Entry.$Name }
    return $null
}

function Get-List($Entry, [string]$Name) {
    return @(@(Get-Field $Entry $Name) | Where-Object { $null -ne $_ })
}

# A file time the given number of days before now; 0 for "must change at next logon".
function Get-FileTimeDaysAgo($DaysAgo) {
    if ($null -eq $DaysAgo) { return [long]0 }
    return (Get-Date).ToUniversalTime().AddDays(-[int]$DaysAgo).ToFileTimeUtc()
}

# The attributes the security collection asks for, from an entry's Security object: numbers as
# Int32 or Int64 as the module gives them, multi-valued ones as arrays (empty when unset), SID
# history as SecurityIdentifier objects, the resource-based delegation descriptor as an object.
function Add-SecurityAttributes([hashtable]$Extended, $Entry) {
    if (-not (Test-Field $Entry 'Security')) { return }
    $security = $Entry.Security
    $Extended.userAccountControl = [int]$security.UserAccountControl
    $Extended.servicePrincipalName = [string[]](Get-List $security 'ServicePrincipalName')
    $types = Get-Field $security 'SupportedEncryptionTypes'
    $Extended['msDS-SupportedEncryptionTypes'] = $(if ($null -eq $types) { $null } else { [int]$types })
    $admin = Get-Field $security 'AdminCount'
    $Extended.adminCount = $(if ($null -eq $admin) { $null } else { [int]$admin })
    $Extended.pwdLastSet = Get-FileTimeDaysAgo (Get-Field $security 'PwdLastSetDaysAgo')
    $Extended.sIDHistory = @(Get-List $security 'SIDHistory' | ForEach-Object { New-Sid $_ })
    $Extended['msDS-AllowedToDelegateTo'] = [string[]](Get-List $security 'AllowedToDelegateTo')
    $Extended['msDS-AllowedToActOnBehalfOfOtherIdentity'] = $(if (Get-Field $security 'AllowedToActOnBehalf') {
            [pscustomobject]@{ PSTypeName = 'System.DirectoryServices.ActiveDirectorySecurity' }
        } else { $null })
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
    Add-SecurityAttributes $extended $user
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
    Add-SecurityAttributes $extended $computer
    if (Test-Field $computer 'Security') {
        $extended.operatingSystem = $computer.OperatingSystem
        $extended.operatingSystemVersion = Get-Field $computer.Security 'OperatingSystemVersion'
        foreach ($laps in @('ms-Mcs-AdmPwdExpirationTime', 'msLAPS-PasswordExpirationTime')) {
            $value = Get-Field $computer.Security $laps
            if ($null -ne $value) { $extended[$laps] = [long]$value }
        }
    }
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

# Get-ADUser and Get-ADComputer take the same parameters and differ only in the kind of account
# they find and the shape they give it: one script block serves as both, telling them apart by
# the name it was called by.
$script:AccountCmdlets = @{
    'Get-ADUser'     = @{ Kind = 'user'; Convert = 'ConvertTo-ADUser' }
    'Get-ADComputer' = @{ Kind = 'computer'; Convert = 'ConvertTo-ADComputer' }
}
$getAccounts = {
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
        $cmdlet = $script:AccountCmdlets[$MyInvocation.MyCommand.Name]
        foreach ($object in @(Find-Accounts $PSCmdlet $cmdlet.Kind $Identity $Filter $SearchBase)) {
            & $cmdlet.Convert $object $Properties
        }
    }
}
foreach ($name in $script:AccountCmdlets.Keys) {
    Set-Item -Path "function:script:$name" -Value $getAccounts
}

function Get-ADGroup {
    [CmdletBinding()]
    param(
        [Parameter(Mandatory = $true, Position = 0, ValueFromPipeline = $true)]
        $Identity,
        [Alias('Property')]
        [string[]]$Properties = @()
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
        # member: the DNs of the direct members; a name that is a SID is a foreign security
        # principal (a well-known one such as Authenticated Users).
        $members = [string[]]@(@($group.Entry.Members) | Where-Object { $null -ne $_ } | ForEach-Object {
                $name = [string]$_
                if ($name.StartsWith('S-1-')) { 'CN=' + $name + ',CN=ForeignSecurityPrincipals,' + $script:DomainDn }
                else { foreach ($object in $script:Objects) { if ($name -eq [string]$object.Entry.Name -or $name -eq $object.Sam) { $object.Dn } } }
            })
        return Select-Properties $result $group $Properties @{ member = $members }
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

function Get-ADRootDSE {
    [CmdletBinding()]
    param()
    [pscustomobject]@{
        PSTypeName                 = 'Microsoft.ActiveDirectory.Management.ADRootDSE'
        configurationNamingContext = 'CN=Configuration,' + $script:DomainDn
        defaultNamingContext       = $script:DomainDn
        schemaNamingContext        = 'CN=Schema,CN=Configuration,' + $script:DomainDn
    }
}

# The objects the security collection reads: the domain head with its policy attributes, an
# object by DN (its objectSid), the schema's attributes by lDAPDisplayName and the trusts under
# CN=System. The domain's Security object holds them; without it they are not found.
function Get-ADObject {
    [CmdletBinding(DefaultParameterSetName = 'Identity')]
    param(
        [Parameter(ParameterSetName = 'Identity', Mandatory = $true, Position = 0)]
        $Identity,
        [Parameter(ParameterSetName = 'Filter', Mandatory = $true)]
        [string]$Filter,
        [Parameter(ParameterSetName = 'Filter')]
        [string]$SearchBase,
        [Alias('Property')]
        [string[]]$Properties = @()
    )
    $security = Get-Field $script:Domain.domain 'Security'
    if ($PSCmdlet.ParameterSetName -eq 'Identity') {
        $text = [string]$Identity
        if ($text -eq $script:DomainDn -and $null -ne $security) {
            $result = [pscustomobject]@{
                PSTypeName = 'Microsoft.ActiveDirectory.Management.ADObject'
                DistinguishedName = $script:DomainDn; ObjectClass = 'domainDNS'
            }
            $policy = @{}
            foreach ($property in $security.Policy.PSObject.Properties) { $policy[$property.Name] = $property.Value }
            return Select-Properties $result $null $Properties $policy
        }
        foreach ($object in $script:Objects) {
            if ($text -eq $object.Dn) {
                $result = [pscustomobject]@{
                    PSTypeName = 'Microsoft.ActiveDirectory.Management.ADObject'
                    DistinguishedName = $object.Dn; ObjectClass = $object.Kind
                }
                return Select-Properties $result $object $Properties @{ objectSid = (New-Sid $object.Sid) }
            }
        }
        Stop-NotFound $PSCmdlet $text
    }
    if ($Filter -match "^lDAPDisplayName -eq '([^']+)'$") {
        $name = $Matches[1]
        if ($null -ne $security -and @($security.Schema) -contains $name) {
            [pscustomobject]@{
                PSTypeName = 'Microsoft.ActiveDirectory.Management.ADObject'
                DistinguishedName = 'CN=' + $name + ',' + $SearchBase; ObjectClass = 'attributeSchema'
            }
        }
        return
    }
    if ($Filter -eq "objectClass -eq 'trustedDomain'") {
        if ($null -eq $security) { return }
        foreach ($trust in @($security.Trusts)) {
            $result = [pscustomobject]@{
                PSTypeName = 'Microsoft.ActiveDirectory.Management.ADObject'
                DistinguishedName = 'CN=' + $trust.trustPartner + ',' + $SearchBase; ObjectClass = 'trustedDomain'
            }
            Select-Properties $result $null $Properties @{
                trustPartner = [string]$trust.trustPartner; trustAttributes = [int]$trust.trustAttributes
                trustDirection = [int]$trust.trustDirection
            }
        }
        return
    }
    throw "The stand-in does not understand the filter: $Filter"
}

# Get-Acl on the module's AD: drive: the domain head's access rules, trustees as SIDs. A trustee
# without a name is an orphaned SID: translating it fails as Windows fails it.
function Get-Acl {
    [CmdletBinding()]
    param([Parameter(Mandatory = $true, Position = 0)][string]$Path)
    $security = Get-Field $script:Domain.domain 'Security'
    if ($Path -ne 'AD:' + $script:DomainDn -or $null -eq $security) {
        throw "Cannot find path '$Path' because it does not exist."
    }
    $rules = foreach ($entry in @($security.Acl)) {
        $identity = [pscustomobject]@{ Value = [string]$entry.Sid; Name = (Get-Field $entry 'Name') }
        $identity | Add-Member -MemberType ScriptMethod -Name Translate -Value {
            param($Type)
            if ($null -eq $this.Name) { throw "Some or all identity references could not be translated." }
            return [pscustomobject]@{ Value = $script:Domain.domain.NetBIOSName + '\' + $this.Name }
        }
        [pscustomobject]@{
            ActiveDirectoryRights = [string]$entry.Rights
            AccessControlType     = $(if (Test-Field $entry 'Type') { [string]$entry.Type } else { 'Allow' })
            ObjectType            = $(if (Test-Field $entry 'ObjectType') { [guid]$entry.ObjectType } else { [guid]::Empty })
            PropagationFlags      = $(if (Test-Field $entry 'Propagation') { [string]$entry.Propagation } else { 'None' })
            IdentityReference     = $identity
        }
    }
    $acl = [pscustomobject]@{ PSTypeName = 'System.DirectoryServices.ActiveDirectorySecurity'; Rules = @($rules) }
    $acl | Add-Member -MemberType ScriptMethod -Name GetAccessRules -Value {
        param($Explicit, $Inherited, $TargetType)
        return $this.Rules
    }
    return $acl
}
