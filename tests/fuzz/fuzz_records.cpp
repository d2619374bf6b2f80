// Fuzz target: the three record sets as a collection or a saved set hands them to the report.
// The input is the users, groups and computers texts separated by NUL bytes (a missing one is a
// small valid set); the whole report is drawn into content streams and thrown away. Refusing a
// set with our Error is the expected answer; anything else is a fault.
#include "common/clock.h"
#include "common/error.h"
#include "directory/json_text.h"
#include "fuzz/fuzz_input.h"
#include "pdf/pdf_backend.h"
#include "pdf/pdf_content.h"
#include "report/report_document.h"
#include "report/resource_resolver.h"

#include <memory>
#include <vector>

using namespace quorvel;

namespace {

// One account, written as the collection scripts print it.
QString defaultUsers() {
    using V = RecordValue;
    UserRecord user;
    user.passwordNeverExpires = V::boolean(false);
    user.enabled = V::boolean(true);
    user.givenName = V::text(QStringLiteral("Ann"));
    user.lastLogonDate = V::text(QStringLiteral("2025-03-01 10:00:00"));
    user.surname = V::text(QStringLiteral("Lee"));
    user.neverLoggedIn = V::boolean(false);
    user.pwdRequired = V::boolean(true);
    user.domainAdmin = V::boolean(true);
    user.smartcard = V::boolean(false);
    user.daysAgo = V::number(3);
    user.clientId = V::null();
    user.passwordExpired = V::boolean(false);
    user.displayName = V::text(QStringLiteral("Ann Lee"));
    user.emailAddress = V::null();
    user.timeCreated = V::text(QStringLiteral("2025-03-04 08:16:30"));
    user.account = V::text(QStringLiteral("alee"));
    user.logonHours = V::text(QString(84, u'1') + QString(84, u'0'));
    return json_text::setText(std::vector<UserRecord>{user});
}
constexpr const char *kGroups =
    R"([{"Account":null,"Group":"Domain Admins","GivenName":"Ann","AccountName":"alee",)"
    R"("Surname":"Lee"}])";
constexpr const char *kComputers =
    R"([{"CompEnabled":true,"ClientID":null,"IPv4Address":"10.0.0.1","TimeCreated":)"
    R"("2025-03-04 08:16:30","Lastlogon":"2025-03-03 22:10:05","ComputerName":"DC01",)"
    R"("OperatingSystem":"Windows Server 2022"}])";

// Writes every page's operators as the PDF writer does and keeps nothing: text escaping and
// coordinates run, no file is written and no image is read.
class ContentOnlyBackend final : public PdfBackend {
public:
    void addPage(double, double heightMm) override {
        finishPage();
        m_page = std::make_unique<PdfContent>(heightMm);
    }
    void draw(const DrawOp &op) override {
        switch (op.kind) {
        case DrawOp::Kind::Text:
            m_page->text(op, 1);
            break;
        case DrawOp::Kind::Image:
            m_page->image(op, 1);
            break;
        case DrawOp::Kind::Rect:
            m_page->rect(op);
            break;
        case DrawOp::Kind::Line:
            m_page->line(op);
            break;
        }
    }
    int reserveLater() override { return 0; }
    void drawLater(int, const DrawOp &op) override { draw(op); }
    void save(const QString &) override { finishPage(); }

private:
    void finishPage() {
        if (m_page)
            (void)m_page->finish();
    }
    std::unique_ptr<PdfContent> m_page;
};

// The backend above reads no image, so the report's own images need not be found.
class UnreadResources final : public ResourceResolver {
public:
    [[nodiscard]] QString path(const QString &relativePath) const override { return relativePath; }
};

class FixedClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override {
        return QDateTime(QDate(2025, 3, 4), QTime(8, 16, 30));
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QList<QByteArray> sets = fuzz::pieces(data, size, 3);
    const auto set = [&sets](int i, const QString &fallback) {
        return i < sets.size() ? QString::fromUtf8(sets.at(i)) : fallback;
    };
    static const QString users = defaultUsers();
    static const FixedClock clock;
    static const UnreadResources resources;
    ReportDocument document(resources, std::make_unique<ContentOnlyBackend>(), &clock);
    try {
        document.CreateReport(QStringLiteral("logo.png"), QStringLiteral("cover.png"),
                              set(0, users), QStringLiteral("Quorvel.pdf"),
                              set(1, QString::fromLatin1(kGroups)),
                              set(2, QString::fromLatin1(kComputers)));
    } catch (const Error &) {
        // a refused set
    }
    return 0;
}
