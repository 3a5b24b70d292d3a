/*
 * Tests Lang and its texts. Built-in Russian texts are found by name without regard to case, and
 * an unknown name comes back as itself. The tests cover the .lng file format and loading folders
 * of such files. They check switching the current language at run time and the languageChanged
 * signal, that a TextTable copy keeps its language, and how line breaks are shown. The last test
 * scans the program's sources for every constant looked up by name and requires a Russian and an
 * English text for each.
 */
#include "core/lang.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace vostrand::core {
namespace {

void writeUtf8(const QString& path, const QString& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
}

QString shippedFolder()
{
    return QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/share/lang");
}

TEST(Lang, builtInRussianTexts)
{
    const Lang lang;
    EXPECT_EQ(lang.text(u"Err_Port2"), "Порт не открывается. Проверьте");
    EXPECT_EQ(lang.text(u"Zone_D"), "Показ зоны допуска");
    EXPECT_EQ(lang.text(u"Close_Query"), "Завершение VostrandNet\r\n\r\n Вы уверены ?");
    EXPECT_EQ(lang.text(u"Ch_zapr"), "Символ \"_\" запрещен. Замненен на пробел");
    EXPECT_EQ(lang.text(u"name_SENSOR"), "Имя датчика") << "names compare without case";
    EXPECT_EQ(lang.text(u"Not_a_constant"), "Not_a_constant");
    EXPECT_EQ(lang.currentId(), Lang::kRussianId);
}

// Names are compared through LanguageFile::key, so two names differing only in case count as the
// same name.
TEST(Lang, builtInTableHasEveryNameOnce)
{
    QSet<QString> keys;
    for (const LangConstant& constant : Lang::russianTable()) {
        EXPECT_FALSE(constant.text.isEmpty()) << constant.name.toString().toStdString();
        const QString key = LanguageFile::key(constant.name);
        EXPECT_FALSE(keys.contains(key)) << "twice: " << key.toStdString();
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), static_cast<qsizetype>(Lang::russianTable().size()));
}

TEST(Lang, languageFileFormat)
{
    // The text holds a BOM, ';' and '#' comments and spaces around the language name. One value
    // keeps its leading space, and known escapes decode while the unknown \x is kept. A line
    // without '=' is skipped, and "a=b" splits at the first '='. That leaves four texts.
    const QString content = QString::fromUtf8("\xEF\xBB\xBF; comment\r\n"
                                              "[Language]\r\n"
                                              "Name = Deutsch \r\n"
                                              "Id=1031\r\n"
                                              "[Constants]\r\n"
                                              "Warning=Achtung\r\n"
                                              "SpeedButton2= Start\r\n"
                                              "Close_Query=Beenden?\\r\\n\\tJa\\\\Nein\\x\r\n"
                                              "# another comment\r\n"
                                              "line without equals\r\n"
                                              "Formula=a=b\n");
    QTemporaryDir dir;
    writeUtf8(dir.filePath("de.lng"), content);
    const auto file = LanguageFile::load(dir.filePath("de.lng"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "Deutsch");
    EXPECT_EQ(file->id, 1031);
    EXPECT_EQ(file->texts.value("warning"), "Achtung");
    EXPECT_EQ(file->texts.value("speedbutton2"), " Start");
    EXPECT_EQ(file->texts.value("close_query"), "Beenden?\r\n\tJa\\Nein\\x");
    EXPECT_EQ(file->texts.value("formula"), "a=b");
    EXPECT_EQ(file->texts.size(), 4);

    EXPECT_EQ(LanguageFile::unescape(LanguageFile::escape(u"a\\b\r\n\tc")), "a\\b\r\n\tc");

    QString error;
    // A file without a language name is rejected, and the error names the file.
    EXPECT_FALSE(LanguageFile::parse(u"[Constants]\nWarning=x\n", "nameless.lng", &error));
    EXPECT_TRUE(error.contains("nameless.lng"));
}

TEST(Lang, loadsFoldersAndSwitchesAtRunTime)
{
    QTemporaryDir first;
    QTemporaryDir second;
    writeUtf8(first.filePath("b.lng"),
              "[Language]\nName=Beta\nId=2\n[Constants]\nWarning=Beware\n");
    writeUtf8(first.filePath("a.lng"), "[Language]\nName=Alpha\nId=1\n[Constants]\n");
    writeUtf8(first.filePath("broken.lng"), "no header at all\n");
    writeUtf8(first.filePath("ignored.txt"), "[Language]\nName=Txt\n");
    writeUtf8(second.filePath("beta.lng"), "[Language]\nName=beta\n[Constants]\nWarning=Other\n");

    Lang lang;
    QStringList errors;
    // Two valid files load; the broken one adds one error, and the .txt file is not read at all.
    EXPECT_EQ(lang.loadFolder(first.path(), &errors), 2);
    EXPECT_EQ(errors.size(), 1);
    // "beta" matches the known "Beta" apart from case, so it is not added.
    EXPECT_EQ(lang.loadFolder(second.path()), 0) << "a known language name is not added twice";
    EXPECT_EQ(lang.languageNames(), QStringList({Lang::kRussianName, "Alpha", "Beta"}));

    std::vector<int> signalled;
    QObject::connect(&lang, &Lang::languageChanged, [&](int index) { signalled.push_back(index); });

    EXPECT_TRUE(lang.setCurrentIndex(2));
    EXPECT_EQ(lang.currentId(), 2);
    EXPECT_EQ(lang.text(u"Warning"), "Beware");
    EXPECT_EQ(lang.text(u"Zone_D"), "Показ зоны допуска") << "falls back to the built-in text";

    // Setting the current index again succeeds but does not signal; out-of-range indices fail and
    // leave the index at 2, so only 2 and 0 are signalled.
    EXPECT_TRUE(lang.setCurrentIndex(2));
    EXPECT_FALSE(lang.setCurrentIndex(3));
    EXPECT_FALSE(lang.setCurrentIndex(-1));
    EXPECT_EQ(lang.currentIndex(), 2);

    EXPECT_TRUE(lang.setCurrentIndex(0));
    EXPECT_EQ(lang.text(u"Warning"), "Внимание");
    EXPECT_EQ(signalled, (std::vector<int>{2, 0}));
}

TEST(Lang, shippedEnglishTranslatesEveryBuiltInConstant)
{
    // The shipped English file must cover every built-in constant and hold no name outside the
    // built-in table.
    const auto english = LanguageFile::load(QDir(shippedFolder()).filePath("English.lng"));
    ASSERT_TRUE(english);
    EXPECT_EQ(english->name, "English");
    QSet<QString> builtIn;
    for (const LangConstant& constant : Lang::russianTable()) {
        const QString key = LanguageFile::key(constant.name);
        builtIn.insert(key);
        EXPECT_FALSE(english->texts.value(key).isEmpty()) << constant.name.toString().toStdString();
    }
    for (auto it = english->texts.cbegin(); it != english->texts.cend(); ++it)
        EXPECT_TRUE(builtIn.contains(it.key()))
            << "not a built-in constant: " << it.key().toStdString();

    Lang lang;
    EXPECT_EQ(lang.loadFolder(shippedFolder()), 1);
    ASSERT_TRUE(lang.setCurrentIndex(1));
    EXPECT_EQ(lang.text(u"Close_Query"), "Closing VostrandNet\r\n\r\n Are you sure?");
}

TEST(TextTable, aCopyKeepsItsLanguageWhileTheLangSwitches)
{
    QTemporaryDir dir;
    writeUtf8(dir.filePath("b.lng"), "[Language]\nName=Beta\nId=2\n[Constants]\nWarning=Beware\n");
    Lang lang;
    ASSERT_EQ(lang.loadFolder(dir.path()), 1);
    ASSERT_TRUE(lang.setCurrentIndex(1));
    // table() gives a copy that keeps Beta's texts after the Lang switches back to index 0; a
    // default-built TextTable uses the built-in Russian texts.
    const TextTable beta = lang.table();
    ASSERT_TRUE(lang.setCurrentIndex(0));

    EXPECT_EQ(beta.text(u"warning"), "Beware");
    EXPECT_EQ(beta.text(u"Zone_D"), "Показ зоны допуска") << "falls back to the built-in text";
    EXPECT_EQ(beta.text(u"Not_a_constant"), "Not_a_constant");
    EXPECT_EQ(lang.table().text(u"Warning"), "Внимание");
    EXPECT_EQ(TextTable().text(u"Warning"), "Внимание");
}

// A CR pair and a lone CR each become LF, and CR LF becomes one LF. LF CR, though, becomes two
// LFs: "TM\n\rДобавим" shows a blank line.
TEST(TextTable, linesBreakAtLineFeedsWhereTheTextsBreakThem)
{
    const struct
    {
        QString text;
        QString shown;
    } cases[] = {
        {"Не выбрана база данных\r\rВыберите или создайте базу",
         "Не выбрана база данных\n\nВыберите или создайте базу"},
        {"Завершение VostrandNet\r\n\r\n Вы уверены ?", "Завершение VostrandNet\n\n Вы уверены ?"},
        {"Модель - TM\n\rДобавим", "Модель - TM\n\nДобавим"},
        {"одна строка", "одна строка"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withLineFeeds(c.text), c.shown) << c.text.toStdString();
}

// Every constant the program looks up by name, wherever it is in the sources: a lookup
// without a text shows the user the constant's name. A lookup is a literal u"Name" among the
// arguments of one of these calls (a choice between two names included):
//   text(u"Name")           Lang, TextTable and the windows' own text() helpers
//   t(u"Name")              a local shorthand for one of them
//   tell(u"Name"), confirmed(u"Name"), uiText(lang, u"Name", ...)
// or a literal in the braces of a table of names called k...Keys, or of the main window's
// kCommands, whose rows carry each control's text key beside its object name.
QSet<QString> constantsTheProgramShows()
{
    // call finds a lookup name followed by '('. table finds a k...Keys or kCommands name up to its
    // opening brace. name takes each u"..." literal that starts with a letter.
    static const QRegularExpression call(
        QStringLiteral(R"re(\b(?:text|t|tell|confirmed|uiText)\()re"));
    static const QRegularExpression table(
        QStringLiteral(R"re(\bk(?:\w*Keys|Commands)\b[^;{=]*(?:=\s*)?\{)re"));
    static const QRegularExpression name(QStringLiteral(R"re(\bu"([A-Za-z][A-Za-z0-9_.]*)")re"));
    // The argument list of a call, or the braces of a table, from its opening bracket on.
    const auto enclosed = [](const QString& source, qsizetype open) {
        const QChar opening = source.at(open);
        const QChar closing = opening == u'(' ? u')' : u'}';
        int depth = 0;
        for (qsizetype i = open; i < source.size(); ++i) {
            if (source.at(i) == opening)
                ++depth;
            else if (source.at(i) == closing && --depth == 0)
                return source.mid(open, i - open + 1);
        }
        return source.mid(open);
    };
    QSet<QString> names;
    QDirIterator files(QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/app"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The built-in table itself is skipped, or every name in it would count as used.
        if (path.endsWith(QStringLiteral("/core/lang_russian_table.cpp")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (const QRegularExpression* form : {&call, &table}) {
            for (const QRegularExpressionMatch& match : form->globalMatch(source)) {
                // Both patterns end with the opening bracket, so capturedEnd() - 1 is its
                // position.
                const QString arguments = enclosed(source, match.capturedEnd() - 1);
                for (const QRegularExpressionMatch& found : name.globalMatch(arguments))
                    names.insert(found.captured(1));
            }
        }
    }
    return names;
}

TEST(Lang, everyConstantTheProgramShowsHasItsRussianAndEnglishText)
{
    const QSet<QString> used = constantsTheProgramShows();
    // The scan itself must see every form of lookup, or the test proves nothing.
    ASSERT_GT(used.size(), 100);
    for (const char* seen :
         {"Err_Port", "Prop_gaug", "TChildForm.StatCircular", "TForm1.TerInfo.Query", "No_edit",
          "Sp_new", "ArcLogDone", "TForm1.ToolButtonOpen.Hint", "TForm1.File1.Caption",
          "MathKindUnary", "ReplyWaitLong"})
        ASSERT_TRUE(used.contains(QString::fromLatin1(seen))) << seen;

    QSet<QString> russian;
    for (const LangConstant& constant : Lang::russianTable())
        russian.insert(LanguageFile::key(constant.name));
    const auto english = LanguageFile::load(QDir(shippedFolder()).filePath("English.lng"));
    ASSERT_TRUE(english);
    for (const QString& name : used) {
        // Keys are compared case-insensitively through LanguageFile::key, the same way the tables
        // are searched.
        const QString key = LanguageFile::key(name);
        EXPECT_TRUE(russian.contains(key)) << "no Russian text: " << name.toStdString();
        EXPECT_FALSE(english->texts.value(key).isEmpty())
            << "no English text: " << name.toStdString();
    }
}

} // namespace
} // namespace vostrand::core
