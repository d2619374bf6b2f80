// The LDAP collection, the counterpart of the three Windows collection scripts, but with paged
// searches and no per-object queries, so large domains stay in reach. Group membership is
// expanded here from the users' and groups' memberOf values and the users' primary groups, so
// that its cost grows with the domain once rather than once per group on the server.
#include "directory/ldap/ldap_collector.h"

#include "common/error.h"
#include "common/excerpt.h"
#include "directory/file_time.h"
#include "directory/ldap/ldap_connection.h"
#include "directory/ldap/ldap_domain_controllers.h"
#include "directory/ldap/ldap_last_logons.h"
#include "directory/ldap/ldap_records.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <future>
#include <memory>
#include <type_traits>

namespace quorvel {

namespace {

const QString kUserFilter = QString(LdapCollector::UserFilter);

// The relative ID that ends a SID of the domain, nothing for a SID outside it.
std::optional<qint64> relativeId(const QString &sid, const QString &domainSid) {
    // The hyphen is part of the prefix, so a domain SID that is only the beginning of a longer
    // number does not match. For the domain S-1-5-21-1-2-3, S-1-5-21-1-2-3-512 gives 512 and
    // S-1-5-21-1-2-34-512 gives nothing.
    const QString prefix = domainSid + u'-';
    if (!sid.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const qint64 rid = sid.mid(prefix.size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(rid) : std::nullopt;
}

// DNs serve as hash keys in this class and the directory ignores their case, so both sides of a
// look-up have to be folded the same way.
QStringList lowerCaseValues(const LdapEntry &entry, const QString &attribute) {
    QStringList values;
    for (const QByteArray &value : entry.values(attribute))
        values << QString::fromUtf8(value).toLower();
    return values;
}

// The entry with the newest lastLogon that other domain controllers hold for it added.
LdapEntry withOtherLastLogon(const LdapEntry &entry, const QHash<QByteArray, qint64> &others) {
    // lastLogon is not replicated between domain controllers, but an object has the same
    // objectGUID on each of them, which makes it the key for joining their answers.
    const auto other = others.constFind(entry.value(QStringLiteral("objectGUID")));
    if (other == others.cend())
        return entry;
    LdapEntry merged = entry;
    merged.add(QStringLiteral("lastLogon"), QByteArray::number(*other));
    return merged;
}

// Runs `search` on a connection of its own opened as `settings` say, beside the caller. The
// future is empty without settings; it holds nothing when the connection could not be opened.
template <typename Search>
auto besideTheUsers(const std::optional<LdapSettings> &settings, Search search)
    -> std::future<std::optional<std::invoke_result_t<Search, LdapConnection &>>> {
    using Result = std::invoke_result_t<Search, LdapConnection &>;
    if (!settings)
        return {};
    return std::async(std::launch::async,
                      [settings = *settings, search]() -> std::optional<Result> {
                          std::unique_ptr<LdapConnection> connection;
                          try {
                              connection = std::make_unique<LdapConnection>(settings);
                          } catch (const Error &) {
                              return std::nullopt;
                          }
                          return search(*connection);
                      });
}

// What a search beside the users found, or what `onFirstConnection` finds when there was none.
template <typename Result, typename Search>
Result resultOr(std::future<std::optional<Result>> &beside, Search onFirstConnection) {
    if (beside.valid()) {
        if (std::optional<Result> result = beside.get())
            return std::move(*result);
    }
    return onFirstConnection();
}

} // namespace

// groups() tells the two SID forms apart by the leading hyphen, so a relative entry has to keep
// it.
const LdapCollector::WellKnownGroup LdapCollector::Groups[6] = {
    {"Domain Admins", "-512"},
    {"Domain Users", "-513"},
    {"Enterprise Admins", "-519"},
    {"Schema Admins", "-518"},
    {"Group Policy Creator Owners", "-520"},
    {"Administrators", "S-1-5-32-544"},
};

// The connection and the clock are held by reference and have to outlive the collector.
LdapCollector::LdapCollector(LdapConnection &connection, const Clock &clock, int bias,
                             Resolver resolver)
    : m_connection(connection)
    , m_clock(clock)
    , m_bias(bias)
    , m_resolver(resolver ? std::move(resolver) : Resolver(resolveIPv4)) {}

// Only stores what it is given; the other controllers are contacted when a record set first needs
// their stamps. The notice has to be callable, because readOtherLastLogons ends by calling it.
void LdapCollector::readEveryDomainController(const LdapSettings &settings, Notice notice) {
    m_everyDc = settings;
    m_notice = std::move(notice);
}

void LdapCollector::readDomain() {
    if (!m_namingContext.isEmpty())
        return;
    // Every record of one collection carries the time it started.
    m_timeCreated = timestampText(m_clock.now());
    const LdapEntry root = m_connection.readEntry(
        QString(),
        {QStringLiteral("defaultNamingContext"), QStringLiteral("configurationNamingContext"),
         QStringLiteral("schemaNamingContext"), QStringLiteral("dsServiceName"),
         QStringLiteral("dnsHostName")});
    const std::optional<QString> context = root.text(QStringLiteral("defaultNamingContext"));
    if (!context || context->isEmpty())
        throw Error(QStringLiteral("LDAP server %1 names no domain (defaultNamingContext); is it "
                                   "an Active Directory domain controller?")
                        .arg(m_connection.server()));
    const LdapEntry domain = m_connection.readEntry(*context, {QStringLiteral("objectSid")});
    m_domainSid = sidText(domain.value(QStringLiteral("objectSid")));
    if (m_domainSid.isEmpty())
        throw Error(QStringLiteral("LDAP server %1: the domain %2 has no readable objectSid")
                        .arg(m_connection.server(), excerpt(*context)));
    m_configurationContext =
        root.text(QStringLiteral("configurationNamingContext")).value_or(QString());
    m_schemaContext = root.text(QStringLiteral("schemaNamingContext")).value_or(QString());
    m_serviceName = root.text(QStringLiteral("dsServiceName")).value_or(QString());
    m_dnsHostName = root.text(QStringLiteral("dnsHostName")).value_or(QString()).toLower();
    m_namingContext = *context;
}

void LdapCollector::searchSideBySide(const LdapSettings &settings) {
    m_sideBySide = settings;
}

LdapCollector::GroupNodes LdapCollector::searchGroups(LdapConnection &connection) const {
    // Groups the bind user may not read are groups it cannot find: each of the six that is
    // missing gets its error row. Any other failure ends the collection.
    GroupNodes groups;
    try {
        connection.search(m_namingContext, QStringLiteral("(objectClass=group)"),
                          {QStringLiteral("objectSid"), QStringLiteral("memberOf")},
                          [&groups](const LdapEntry &group) {
                              groups.insert(group.dn.toLower(),
                                            {group.dn, sidText(group.value(u"objectSid"_qs)),
                                             lowerCaseValues(group, u"memberOf"_qs)});
                          });
    } catch (const LdapError &error) {
        if (!error.isNotFoundOrDenied())
            throw;
        groups.clear();
    }
    return groups;
}

QList<LdapCollector::Computer> LdapCollector::searchComputers(LdapConnection &connection) const {
    QList<Computer> computers;
    connection.search(m_namingContext, QStringLiteral("(objectClass=computer)"),
                      computerAttributes(), [&](const LdapEntry &entry) {
                          Computer computer{entry, std::nullopt};
                          const std::optional<QString> host =
                              entry.text(QStringLiteral("dNSHostName"));
                          if (host && !host->isEmpty())
                              computer.address = m_resolver(*host);
                          computers.append(std::move(computer));
                      });
    return computers;
}

QStringList LdapCollector::otherDomainControllers() {
    if (!m_everyDc)
        return {};
    // The directory's own list; DNS when the configuration partition cannot tell.
    QList<DomainController> controllers;
    QString listProblem;
    if (!m_configurationContext.isEmpty()) {
        try {
            controllers =
                domainControllersInDirectory(m_connection, m_configurationContext, m_namingContext);
        } catch (const LdapError &error) {
            if (!error.isNotFoundOrDenied())
                throw;
            listProblem = error.message();
        }
    }
    if (controllers.isEmpty()) {
        if (!listProblem.isEmpty())
            m_notice(QStringLiteral("LDAP: the domain controllers could not be listed from the "
                                    "directory (%1); asking DNS")
                         .arg(listProblem));
        controllers = domainControllersInDns(dnsDomainOf(m_namingContext));
    }

    QStringList others;
    for (const DomainController &controller : controllers) {
        const bool self =
            controller.serviceName.isEmpty()
                ? controller.hostName == m_dnsHostName
                : controller.serviceName.compare(m_serviceName, Qt::CaseInsensitive) == 0;
        if (!self)
            others << controller.hostName;
    }
    return others;
}

void LdapCollector::mergeOtherLastLogons(const QList<ControllerLastLogons> &reads,
                                         qsizetype asked) {
    int answered = 1; // the server of the URI
    for (const ControllerLastLogons &read : reads) {
        if (!read.failure.isEmpty()) {
            m_notice(QStringLiteral("LDAP: the last logon could not be read from the domain "
                                    "controller %1: %2")
                         .arg(read.hostName, read.failure));
            continue;
        }
        for (auto it = read.newestByGuid.cbegin(); it != read.newestByGuid.cend(); ++it) {
            qint64 &newest = m_otherLastLogons[it.key()];
            newest = std::max(newest, it.value());
        }
        ++answered;
    }
    m_notice(QStringLiteral("LDAP: the last logon was read from %1 of %2 domain controllers")
                 .arg(answered)
                 .arg(asked + 1));
}

void LdapCollector::readUsers() {
    if (m_usersRead)
        return;
    readDomain();

    // Started first, these run while the users are read on the first connection. Each touches
    // only its own connection and what it returns.
    auto groups =
        besideTheUsers(m_sideBySide, [this](LdapConnection &side) { return searchGroups(side); });
    auto computers = besideTheUsers(m_sideBySide,
                                    [this](LdapConnection &side) { return searchComputers(side); });
    const QStringList others = otherDomainControllers();
    std::future<QList<ControllerLastLogons>> lastLogons;
    if (!others.isEmpty())
        lastLogons = std::async(std::launch::async, [this, &others] {
            return readLastLogons(*m_everyDc, m_namingContext, others);
        });

    // A user's record waits for the other controllers' stamps and for the Domain Admins' DN.
    QList<LdapEntry> users;
    m_connection.search(m_namingContext, kUserFilter, userAttributes(), [&](const LdapEntry &user) {
        Member member;
        for (const QString &name : memberAttributes()) {
            for (const QByteArray &value : user.values(name))
                member.names.add(name, value);
        }
        member.names.dn = user.dn;
        member.groups = lowerCaseValues(user, u"memberOf"_qs);
        member.primaryGroup = user.number(QStringLiteral("primaryGroupID")).value_or(0);
        m_members.append(std::move(member));
        users.append(user);
    });

    m_groups = resultOr(groups, [this] { return searchGroups(m_connection); });
    if (computers.valid())
        m_computers = computers.get();
    if (m_everyDc)
        mergeOtherLastLogons(lastLogons.valid() ? lastLogons.get() : QList<ControllerLastLogons>(),
                             others.size());

    UserRecordContext context;
    context.timeCreated = m_timeCreated;
    context.today = m_clock.now().date();
    context.bias = m_bias;
    for (const GroupNode &group : std::as_const(m_groups)) {
        if (group.sid == m_domainSid + QStringLiteral("-512"))
            context.domainAdminsDn = group.dn;
    }
    m_userRecords.reserve(users.size());
    for (LdapEntry &user : users) {
        m_userRecords << userRecord(withOtherLastLogon(user, m_otherLastLogons), context);
        user = LdapEntry();
    }
    m_usersRead = true;
}

QString LdapCollector::users() {
    readUsers();
    return recordArray(m_userRecords);
}

// The cached graph points from member to parent, so it is turned round first. If A contains B and
// B contains C, the walk from A gives A, B and C. `dn` has to be a key of m_groups, in lower case.
QSet<QString> LdapCollector::chainOf(const QString &dn) const {
    // Children by parent, so the walk goes down from the group; `seen` ends cycles.
    QHash<QString, QStringList> children;
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
        for (const QString &parent : it->parents)
            children[parent] << it.key();
    }
    QSet<QString> seen{dn};
    QStringList next{dn};
    while (!next.isEmpty()) {
        const QString group = next.takeLast();
        for (const QString &child : children.value(group)) {
            if (!seen.contains(child)) {
                seen.insert(child);
                next << child;
            }
        }
    }
    return seen;
}

// Rows are rebuilt from the caches on each call. A user can appear under several of the groups,
// but only once under each, however many nested paths lead there.
QString LdapCollector::groups() {
    readUsers();
    QStringList records;
    for (const WellKnownGroup &group : Groups) {
        const QString name = QLatin1String(group.name);
        const QString suffix = QLatin1String(group.sid);
        // With the domain S-1-5-21-1-2-3, "-512" becomes S-1-5-21-1-2-3-512, while S-1-5-32-544 is
        // used unchanged.
        const QString sid = suffix.startsWith(u'-') ? m_domainSid + suffix : suffix;
        QString dn;
        for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
            if (it->sid == sid)
                dn = it.key();
        }
        // Like the Windows collection: a group that does not exist (or is hidden from the
        // bind user) becomes its error row, and the other groups are still listed.
        if (dn.isEmpty()) {
            records << groupErrorRecord(name);
            continue;
        }
        const QSet<QString> chain = chainOf(dn);
        // The primary group is not stored as a membership; its members name it by RID.
        QSet<qint64> primaryGroups;
        // Nested groups count as well as the top one: if Domain Users is inside Administrators, a
        // user whose primary group is 513 belongs to Administrators. Groups outside the domain's
        // SID give no RID and are passed over.
        for (const QString &member : chain) {
            if (const std::optional<qint64> rid =
                    relativeId(m_groups.value(member).sid, m_domainSid))
                primaryGroups.insert(*rid);
        }
        for (const Member &member : std::as_const(m_members)) {
            bool inChain = primaryGroups.contains(member.primaryGroup);
            // Skipped when the primary group has already settled it, and left at the first match.
            for (qsizetype i = 0; !inChain && i < member.groups.size(); ++i)
                inChain = chain.contains(member.groups.at(i));
            if (inChain)
                records << groupMemberRecord(member.names, name);
        }
    }
    return recordArray(records);
}

QString LdapCollector::computers() {
    readUsers();
    if (!m_computers)
        m_computers = searchComputers(m_connection);
    QStringList records;
    for (const Computer &computer : std::as_const(*m_computers))
        records << computerRecord(withOtherLastLogon(computer.entry, m_otherLastLogons),
                                  m_timeCreated, computer.address);
    m_computers.reset();
    return recordArray(records);
}

std::optional<QString> resolveIPv4(const QString &hostName) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(hostName.toUtf8().constData(), nullptr, &hints, &result) != 0 ||
        result == nullptr)
        return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    // The cast relies on ai_family in the hints: with AF_INET asked for, each result holds a
    // sockaddr_in.
    const auto *address = reinterpret_cast<const sockaddr_in *>(result->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    // `address` points into the result list, so the list is released only after the text has been
    // made, and before either return.
    freeaddrinfo(result);
    if (!ok)
        return std::nullopt;
    return QString::fromLatin1(text);
}

} // namespace quorvel
