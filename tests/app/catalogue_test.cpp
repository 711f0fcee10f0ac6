// The window's catalogues against the sources: every text the window can show has a finished
// translation in every language, and no translation has lost or gained a placeholder. A text
// added or changed in the code without a translation fails here, not in front of a user.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

struct Entry {
    QString state;              // the translation's type: "", "unfinished", "vanished", ...
    std::vector<QString> forms; // one, or one per plural form
};

// (context, source, disambiguation) -> entry
using Key = std::tuple<QString, QString, QString>;
using Catalogue = std::map<Key, Entry>;

Catalogue read_catalogue(const QString &path, QString *error) {
    Catalogue catalogue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return catalogue;
    }
    QXmlStreamReader xml(&file);
    QString context, source, comment;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("name"))
                context = xml.readElementText();
            else if (name == QLatin1String("message")) {
                source.clear();
                comment.clear();
                entry = Entry();
            } else if (name == QLatin1String("source"))
                source = xml.readElementText();
            else if (name == QLatin1String("comment"))
                comment = xml.readElementText();
            else if (name == QLatin1String("translation")) {
                entry.state = xml.attributes().value(QLatin1String("type")).toString();
                // Either text of its own or <numerusform> children.
                QString text;
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isCharacters())
                        text += xml.text();
                    else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                        entry.forms.push_back(xml.readElementText());
                    else if (xml.isEndElement() && xml.name() == QLatin1String("translation"))
                        break;
                }
                if (entry.forms.empty())
                    entry.forms.push_back(text);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            catalogue[{context, source, comment}] = entry;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return catalogue;
}

// The placeholders a text fills in: %1 to %99, %L1, %n. A translation that drops one shows
// less than the English; one that adds one shows a raw "%2".
std::multiset<QString> placeholders(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("%(L?[1-9][0-9]?|n)"));
    std::multiset<QString> found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(0));
    return found;
}

std::string describe(const Key &key) {
    return (std::get<0>(key) + QStringLiteral(": \"") + std::get<1>(key) + QStringLiteral("\"") +
            (std::get<2>(key).isEmpty() ? QString()
                                        : QStringLiteral(" (") + std::get<2>(key) + ")"))
        .toStdString();
}

const char *const languages[] = {"ja", "zh_CN"};

class Catalogues : public ::testing::TestWithParam<const char *> {};

TEST_P(Catalogues, EveryTextOfTheSourcesIsTranslatedAndNothingElseIsKept) {
    const QString name = QStringLiteral("vantle-client_%1.ts").arg(QLatin1String(GetParam()));
    const QString kept = QStringLiteral(VANTLE_SOURCE_DIR "/app/translations/") + name;
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // The catalogue as the sources would make it now, from the one kept in the repository.
    QProcess update;
    update.setProcessChannelMode(QProcess::MergedChannels);
    update.start(QStringLiteral("bash"),
                 {QStringLiteral(VANTLE_SOURCE_DIR "/scripts/update-translations"),
                  QStringLiteral("--into"), scratch.path()});
    ASSERT_TRUE(update.waitForFinished(120000));
    ASSERT_EQ(update.exitCode(), 0) << update.readAll().toStdString();

    QString error;
    const Catalogue repository = read_catalogue(kept, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const Catalogue current = read_catalogue(scratch.filePath(name), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(current.empty());

    for (const auto &[key, entry] : current) {
        EXPECT_TRUE(repository.count(key))
            << "new in the sources, not in " << name.toStdString() << ": " << describe(key);
        EXPECT_TRUE(entry.state.isEmpty()) << entry.state.toStdString() << ": " << describe(key);
        for (const QString &form : entry.forms) {
            EXPECT_FALSE(form.trimmed().isEmpty()) << "empty translation: " << describe(key);
            EXPECT_EQ(placeholders(form), placeholders(std::get<1>(key)))
                << describe(key) << " -> \"" << form.toStdString() << "\"";
        }
    }
    // Kept but no longer in the sources: the text changed, and its old translation stayed
    // behind (also one marked obsolete or vanished in the file).
    for (const auto &[key, entry] : repository) {
        EXPECT_TRUE(current.count(key))
            << "in " << name.toStdString() << " but not in the sources: " << describe(key);
        EXPECT_TRUE(entry.state.isEmpty())
            << entry.state.toStdString() << " in the repository: " << describe(key);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Catalogues, ::testing::ValuesIn(languages));

} // namespace
