// Rules of the editors without widgets: character filters, the image size limit, rich text.
#include "ui/EditorRules.h"

#include <gtest/gtest.h>

namespace {

// One row of the filter table: typed goes through filter and must come out exactly as kept. The
// name is printed only when the row fails.
struct FilterCase {
    const char *name;
    TextFilter filter;
    QString typed;
    QString kept;
};

// Lower case is raised, not dropped, and Ñ and accented vowels count as letters while Greek and
// Cyrillic do not: "ñandúΩж" gives "ÑANDÚ".
TextFilter upperLetters()
{
    TextFilter f;
    f.classes = TextFilter::Letters;
    f.upperCase = true;
    return f;
}

// The pattern describes a single character, not a whole plate. upperCase is not set here, so the
// lower-case tail of "PBA-1234xyz" is dropped instead of being raised.
TextFilter plateChars()
{
    TextFilter f;
    f.pattern = QRegularExpression(QStringLiteral("[A-Z0-9-]"));
    f.maxLength = 8;
    return f;
}

} // namespace

TEST(TextFilter, KeepsWhatTheFilterAllows)
{
    // Names come out in upper case and keep digits but lose the hyphen, as "-ÜÑ 2" becomes "ÜÑ 2".
    // A length limit keeps the front of the text: ten digits cut to 4 leave "0991".
    const FilterCase cases[] = {
        {"digits drop letters and signs", TextFilter::digits(), "12ab-3.4", "1234"},
        {"digits cut to the length", TextFilter::digits(4), "0991234567", "0991"},
        {"names keep Ñ, accents, blanks and apostrophes", TextFilter::names(),
         QStringLiteral("peña d'ávila-ÜÑ 2"), QStringLiteral("PEÑA D'ÁVILAÜÑ 2")},
        {"names drop symbols", TextFilter::names(), "a#b$c%", "ABC"},
        {"letters are Latin only", upperLetters(), QStringLiteral("ñandúΩж"), QStringLiteral("ÑANDÚ")},
        {"a pattern per character", plateChars(), "PBA-1234xyz", "PBA-1234"},
        {"no rule keeps everything", TextFilter{}, "¿Qué? 1-2", QStringLiteral("¿Qué? 1-2")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.filter.apply(c.typed), c.kept) << c.name;
}

TEST(EditorRules, ImageSizeLimit)
{
    const QString tooBig = QStringLiteral("LA IMAGEN NO DEBE SUPERAR LOS 5 MB.");
    struct Case {
        qint64 size;
        // The limit itself is still accepted and one byte more is refused. A size of zero or less
        // gets the same message as a file that is too big.
        QString problem;
    } cases[] = {{5'000'000, {}}, {1, {}}, {5'000'001, tooBig}, {0, tooBig}, {-1, tooBig}};
    for (const auto &c : cases)
        EXPECT_EQ(EditorRules::imageSizeProblem(c.size, 5'000'000), c.problem) << c.size;
    // A megabyte is 1,000,000 bytes here, so 2,500,000 reads 2.5, while a whole number such as 5
    // is written without decimals.
    EXPECT_EQ(EditorRules::imageSizeMessage(2'500'000), "LA IMAGEN NO DEBE SUPERAR LOS 2.5 MB.");
    // A limit of 0 means no limit, so even 80,000,000 bytes bring no message.
    EXPECT_EQ(EditorRules::imageSizeProblem(80'000'000, 0), QString());
}

TEST(EditorRules, PlainTextOfRichText)
{
    struct Case {
        const char *name;
        QVariant stored;
        QString text;
    } cases[] = {
        {"rtf with tables, escapes and paragraphs",
         QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                    "\\pard\\f0\\fs20 Veh\\'edculo detenido\\par Conductor: Pe\\'f1a\\tab OK\\par}"),
         QStringLiteral("Vehículo detenido\nConductor: Peña\tOK")},
        {"rtf unicode with its fallback", QByteArray("{\\rtf1\\uc1 Se\\u241?al\\u8364? 5}"), QStringLiteral("Señal€ 5")},
        {"rtf ignorable destinations", QByteArray("{\\rtf1{\\*\\generator Msftedit;}Hola \\{x\\}}"), QStringLiteral("Hola {x}")},
        {"html", QStringLiteral("<p>ALERTA <b>ATENDIDA</b></p>"), QStringLiteral("ALERTA ATENDIDA")},
        {"plain text stays", QStringLiteral("sin formato"), QStringLiteral("sin formato")},
        {"null", QVariant(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EditorRules::plainText(c.stored), c.text) << c.name;
}

TEST(EditorRules, PasswordMaskAndStandardColours)
{
    // The mask has five stars whatever the length: ten characters and one character look the same.
    // Only an empty or null value shows nothing.
    EXPECT_EQ(EditorRules::maskedPassword(QStringLiteral("Clave#2025")), "*****");
    EXPECT_EQ(EditorRules::maskedPassword(QStringLiteral("x")), "*****");
    EXPECT_EQ(EditorRules::maskedPassword(QString()), "");
    EXPECT_EQ(EditorRules::maskedPassword(QVariant()), "");

    const auto &colors = EditorRules::standardColors();
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(colors.size(), 16);
    EXPECT_EQ(colors.first(), 0x000000); // black
    EXPECT_EQ(colors.at(9), 0x0000FF);   // red, stored 0x00BBGGRR
    EXPECT_EQ(colors.at(12), 0xFF0000);  // blue
    EXPECT_EQ(colors.last(), 0xFFFFFF);  // white
}
