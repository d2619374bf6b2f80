// Writing and reading the score file of a kept run.
#include "security/score_trend.h"

#include "common/error.h"
#include "common/input_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvel::security {

namespace {
// A score file is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxScoreFileBytes = 64 * 1024;
} // namespace

// scoreOfRun reads this text back from a kept run and uses only the "score" key, so renaming that
// key would make earlier files unreadable to it.
QByteArray scoreFileText(const SecurityAssessment &assessment) {
    QJsonArray categories;
    for (std::size_t i = 0; i < kCategories.size(); ++i)
        categories.append(
            QJsonObject{{QStringLiteral("category"), QString(categoryName(kCategories.at(i)))},
                        {QStringLiteral("score"), assessment.categoryScores.at(i)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                     {QStringLiteral("score"), assessment.score},
                                     {QStringLiteral("categories"), categories}})
        .toJson(QJsonDocument::Compact);
}

// A run without a score file gives no value, which is a normal case; a file that is present but
// cannot be used throws.
std::optional<int> scoreOfRun(const QString &runFolder) {
    const QString path = QDir(runFolder).filePath(kScoreFileName);
    if (!inputFilePresent(path))
        return std::nullopt;
    QByteArray bytes;
    try {
        bytes = readInputFile(path, kMaxScoreFileBytes);
    } catch (const InputFileError &error) {
        // Wrapped again so that the message says which earlier run's file failed, along with the
        // reason.
        throw Error(QStringLiteral("the security score \"%1\" of an earlier run cannot be read: %2")
                        .arg(path, error.reason()));
    }
    const QJsonValue score = QJsonDocument::fromJson(bytes).object().value(u"score");
    // Broken JSON, a missing key and a text all end here, because each yields a value that is not
    // a number. toInt gives 0 for a fraction, so 72.5 differs from it and is refused, while 72
    // passes.
    if (!score.isDouble() || score.toDouble() < 0 || score.toDouble() != score.toInt())
        throw Error(
            QStringLiteral("the security score \"%1\" of an earlier run holds no score").arg(path));
    return score.toInt();
}

} // namespace quorvel::security
