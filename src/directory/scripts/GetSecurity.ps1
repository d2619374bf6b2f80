# Quorvel security collection: prints what the security checks read as one compact JSON array of
# security records on standard output: the accounts and computers with their flags, delegation,
# SID history and LAPS, the domain's policy, trusts, the holders of the replication rights and
# the members of Pre-Windows 2000 Compatible Access. A part this user may not read becomes a
# NotRead record naming the data and the reason, so that its checks say "not evaluated".

# Redirected output would otherwise be written in the OEM code page and mangle non-ASCII names.
[Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false

$Records = New-Object System.Collections.ArrayList

function Add-NotRead([string]$Data, [string]$Reason) {
    [void]$Records.Add([pscustomobject]@{ Kind = "NotRead"; Account = $Data; Reason = $Reason })
}

# A file time as the record sets write time stamps; null for "never" or "must change".
function Get-Stamp($FileTime) {
    if ($null -eq $FileTime -or [int64]$FileTime -le 0) { return $null }
    return [DateTime]::FromFileTime([int64]$FileTime).ToString("yyyy-MM-dd HH:mm:ss")
}

# Always an array, also for one value or none: the comma keeps PowerShell from unrolling it.
function Get-Texts($Values) {
    return , @($Values | Where-Object { $null -ne $_ } | ForEach-Object { [string]$_ })
}

try {
    $Domain = Get-ADDomain
    $RootDse = Get-ADRootDSE
} catch {
    # Without the domain nothing can be read: print nothing, as the other scripts do.
    exit 1
}
$DomainSid = $Domain.DomainSID.Value
$DomainDn = $Domain.DistinguishedName

# The groups Active Directory protects (AdminSDHolder), by their well-known SIDs and English
# names; each with the SIDs of its members at any depth.
$ProtectedGroups = [ordered]@{
    "Administrators"        = "S-1-5-32-544"
    "Domain Admins"         = "$DomainSid-512"
    "Enterprise Admins"     = "$DomainSid-519"
    "Schema Admins"         = "$DomainSid-518"
    "Account Operators"     = "S-1-5-32-548"
    "Server Operators"      = "S-1-5-32-549"
    "Print Operators"       = "S-1-5-32-550"
    "Backup Operators"      = "S-1-5-32-551"
    "Replicator"            = "S-1-5-32-552"
    "Key Admins"            = "$DomainSid-526"
    "Enterprise Key Admins" = "$DomainSid-527"
}
$MembersOf = @{}
foreach ($Name in $ProtectedGroups.Keys) {
    try {
        $Group = Get-ADGroup -Identity $ProtectedGroups[$Name]
        $MembersOf[$Name] = @(Get-ADGroupMember -Identity $Group -Recursive | ForEach-Object { $_.SID.Value })
    } catch {
        # A group of a newer functional level may be missing; the two that always exist may not.
        if ($Name -eq "Administrators" -or $Name -eq "Domain Admins") {
            Add-NotRead "PrivilegedGroups" ("the privileged groups cannot be read: " + $_.Exception.Message)
        }
    }
}
$ProtectedUsers = $null
try {
    $ProtectedUsers = @(Get-ADGroupMember -Identity "$DomainSid-525" -Recursive | ForEach-Object { $_.SID.Value })
} catch {
    Add-NotRead "ProtectedUsers" ("the Protected Users group cannot be read: " + $_.Exception.Message)
}

function Get-PrivilegedGroups([string]$Sid) {
    $Names = @()
    foreach ($Name in $ProtectedGroups.Keys) {
        if ($MembersOf.ContainsKey($Name) -and $MembersOf[$Name] -contains $Sid) { $Names += $Name }
    }
    return , $Names
}

# LAPS and resource-based delegation exist only where the schema has their attributes; asking
# for an attribute the schema lacks would fail the whole query.
function Test-Schema([string]$Attribute) {
    $Found = Get-ADObject -SearchBase $RootDse.schemaNamingContext -Filter "lDAPDisplayName -eq '$Attribute'"
    return $null -ne $Found
}
$LapsAttributes = @(@("ms-Mcs-AdmPwdExpirationTime", "msLAPS-PasswordExpirationTime") | Where-Object { Test-Schema $_ })
if (@($LapsAttributes).Count -eq 0) {
    Add-NotRead "LAPS" "the schema has no LAPS attributes (ms-Mcs-AdmPwdExpirationTime, msLAPS-PasswordExpirationTime)"
}
$HasResourceDelegation = Test-Schema "msDS-AllowedToActOnBehalfOfOtherIdentity"
if (-not $HasResourceDelegation) {
    Add-NotRead "ResourceDelegation" "the schema has no msDS-AllowedToActOnBehalfOfOtherIdentity"
}

$AccountProperties = @("userAccountControl", "servicePrincipalName", "msDS-SupportedEncryptionTypes",
    "adminCount", "pwdLastSet", "sIDHistory", "msDS-AllowedToDelegateTo")
if ($HasResourceDelegation) { $AccountProperties += "msDS-AllowedToActOnBehalfOfOtherIdentity" }

function New-AccountRecord($Object, [string]$Kind) {
    $Sid = $Object.SID.Value
    $Record = [ordered]@{
        Kind                     = $Kind
        Account                  = $Object.SamAccountName
        Sid                      = $Sid
        UserAccountControl       = $Object.userAccountControl
        ServicePrincipalName     = Get-Texts $Object.servicePrincipalName
        SupportedEncryptionTypes = $Object."msDS-SupportedEncryptionTypes"
        AdminCount               = $Object.adminCount
        PwdLastSet               = Get-Stamp $Object.pwdLastSet
        SIDHistory               = @($Object.sIDHistory | Where-Object { $null -ne $_ } | ForEach-Object { $_.Value })
        AllowedToDelegateTo      = Get-Texts $Object."msDS-AllowedToDelegateTo"
        AllowedToActOnBehalf     = $null -ne $Object."msDS-AllowedToActOnBehalfOfOtherIdentity"
        PrivilegedGroups         = Get-PrivilegedGroups $Sid
        ProtectedUser            = ($null -ne $ProtectedUsers) -and ($ProtectedUsers -contains $Sid)
    }
    return $Record
}

try {
    foreach ($User in Get-ADUser -Filter * -Properties $AccountProperties) {
        [void]$Records.Add([pscustomobject](New-AccountRecord $User "User"))
    }
} catch {
    Add-NotRead "Accounts" ("the accounts cannot be read: " + $_.Exception.Message)
}

try {
    $ComputerProperties = $AccountProperties + @("operatingSystem", "operatingSystemVersion") + @($LapsAttributes)
    foreach ($Computer in Get-ADComputer -Filter * -Properties $ComputerProperties) {
        $Record = New-AccountRecord $Computer "Computer"
        $Record.OperatingSystem = $Computer.operatingSystem
        $Record.OperatingSystemVersion = $Computer.operatingSystemVersion
        $Laps = $false
        foreach ($Attribute in @($LapsAttributes)) {
            if ($null -ne $Computer.$Attribute) { $Laps = $true }
        }
        $Record.LapsExpiry = $Laps
        [void]$Records.Add([pscustomobject]$Record)
    }
} catch {
    Add-NotRead "Computers" ("the computers cannot be read: " + $_.Exception.Message)
}

$Krbtgt = $Records | Where-Object { $_.Kind -eq "User" -and $_.Sid -eq "$DomainSid-502" }
if ($null -eq $Krbtgt) {
    Add-NotRead "Krbtgt" "the krbtgt account cannot be read"
} elseif ($null -eq $Krbtgt.PwdLastSet) {
    Add-NotRead "Krbtgt" "the krbtgt account's pwdLastSet cannot be read"
}
if ($null -eq ($Records | Where-Object { $_.Kind -eq "User" -and $_.Sid -eq "$DomainSid-501" })) {
    Add-NotRead "Guest" "the Guest account cannot be read"
}

try {
    $Head = Get-ADObject -Identity $DomainDn -Properties "ms-DS-MachineAccountQuota", "minPwdLength",
        "pwdHistoryLength", "maxPwdAge", "lockoutThreshold", "msDS-Behavior-Version"
    # maxPwdAge counts 100-nanosecond ticks back; 0 or the smallest value means "never".
    $MaxAge = [int64]$Head.maxPwdAge
    if ($MaxAge -eq 0 -or $MaxAge -eq [int64]::MinValue) { $MaxAgeDays = 0 } else { $MaxAgeDays = [int64](-$MaxAge / 864000000000) }
    [void]$Records.Add([pscustomobject][ordered]@{
        Kind                = "Domain"
        Account             = $Domain.DNSRoot
        Sid                 = $DomainSid
        MachineAccountQuota = $Head."ms-DS-MachineAccountQuota"
        MinPwdLength        = $Head.minPwdLength
        PwdHistoryLength    = $Head.pwdHistoryLength
        MaxPwdAgeDays       = $MaxAgeDays
        LockoutThreshold    = $Head.lockoutThreshold
        FunctionalLevel     = $Head."msDS-Behavior-Version"
    })
} catch {
    Add-NotRead "DomainPolicy" ("the domain's policy cannot be read: " + $_.Exception.Message)
}

try {
    foreach ($Trust in Get-ADObject -SearchBase "CN=System,$DomainDn" -Filter "objectClass -eq 'trustedDomain'" -Properties "trustPartner", "trustAttributes", "trustDirection") {
        [void]$Records.Add([pscustomobject][ordered]@{
            Kind            = "Trust"
            Account         = $Trust.trustPartner
            TrustAttributes = $Trust.trustAttributes
            TrustDirection  = $Trust.trustDirection
        })
    }
} catch {
    Add-NotRead "Trusts" ("the trusts cannot be read: " + $_.Exception.Message)
}

# The allow entries of the domain head's DACL that grant a replication right: by its GUID, every
# extended right, or full control.
$Rights = @{
    "1131f6aa-9c07-11d1-f79f-00c04fc2dcd2" = "DS-Replication-Get-Changes"
    "1131f6ad-9c07-11d1-f79f-00c04fc2dcd2" = "DS-Replication-Get-Changes-All"
    "89e95b76-444d-4c62-991a-0facbeda640c" = "DS-Replication-Get-Changes-In-Filtered-Set"
}
$NoObjectType = [Guid]::Empty
try {
    $Acl = Get-Acl -Path ("AD:" + $DomainDn)
    # The trustees as SIDs: a name that no longer resolves must not hide its entry.
    foreach ($Entry in $Acl.GetAccessRules($true, $true, [System.Security.Principal.SecurityIdentifier])) {
        if ($Entry.AccessControlType -ne "Allow" -or $Entry.PropagationFlags -match "InheritOnly") { continue }
        $Granted = @()
        $Mask = $Entry.ActiveDirectoryRights.ToString()
        if ($Mask -match "GenericAll" -or ($Mask -match "ExtendedRight" -and $Entry.ObjectType -eq $NoObjectType)) {
            $Granted = @($Rights.Values)
        } elseif ($Mask -match "ExtendedRight" -and $Rights.ContainsKey($Entry.ObjectType.ToString())) {
            $Granted = @($Rights[$Entry.ObjectType.ToString()])
        }
        if ($Granted.Count -eq 0) { continue }
        $Sid = $Entry.IdentityReference.Value
        $Name = $Sid
        try {
            $Name = ($Entry.IdentityReference.Translate([System.Security.Principal.NTAccount]).Value -split "\\")[-1]
        } catch {
            # An orphaned SID is named by itself.
        }
        foreach ($Right in $Granted) {
            [void]$Records.Add([pscustomobject][ordered]@{ Kind = "ReplicationRight"; Account = $Name; Sid = $Sid; Right = $Right })
        }
    }
} catch {
    Add-NotRead "ReplicationRights" ("the domain head's security descriptor cannot be read: " + $_.Exception.Message)
}

# The well-known principals in Pre-Windows 2000 Compatible Access are foreign security
# principals named by their SID.
$WellKnown = @{ "S-1-1-0" = "Everyone"; "S-1-5-7" = "Anonymous Logon"; "S-1-5-11" = "Authenticated Users" }
try {
    $PreWindows2000 = Get-ADGroup -Identity "S-1-5-32-554" -Properties "member"
    foreach ($Member in $PreWindows2000.member) {
        $Cn = (($Member -split ",")[0] -split "=", 2)[1]
        $Sid = $null
        if ($Cn -like "S-1-*") { $Sid = $Cn } else { $Sid = (Get-ADObject -Identity $Member -Properties "objectSid").objectSid.Value }
        $Name = $Cn
        if ($null -ne $Sid -and $WellKnown.ContainsKey($Sid)) { $Name = $WellKnown[$Sid] }
        [void]$Records.Add([pscustomobject][ordered]@{ Kind = "PreWindows2000Member"; Account = $Name; Sid = $Sid })
    }
} catch {
    Add-NotRead "PreWindows2000" ("Pre-Windows 2000 Compatible Access cannot be read: " + $_.Exception.Message)
}

# Always an array; nothing at all when nothing was read.
if ($Records.Count -gt 0) {
    ConvertTo-Json -Compress -Depth 4 -InputObject @($Records.ToArray())
}
