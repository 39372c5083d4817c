// Printed pages read back from PDF files with poppler (pdfinfo, pdftotext -bbox, pdfimages,
// pdftoppm) and zbarimg: page options, bands and page numbers, pictures in grid cells and in .xlsx
// exports, the non-modal preview, panels with their grids and the mobilization-order form.
#include "grid/GridExport.h"
#include "grid/GridPrinter.h"
#include "grid/GridSheet.h"
#include "grid/GridView.h"
#include "print/FormPrinter.h"
#include "print/PanelPrinter.h"
#include "print/PrintPreview.h"
#include "print/QrCode.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so the 12.7 mm margin used below is 36 points.
constexpr double kPt = 72.0 / 25.4; // points per millimetre

// Runs a tool to its end and returns its standard output. If the tool cannot start or takes over
// two minutes the result is empty, which callers then see as no pages or no codes.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {};
    // A caller that passes exitCode judges the code itself; otherwise a non-zero code fails the
    // test, with the tool's error output in the message.
    if (exitCode)
        *exitCode = p.exitCode();
    else
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Word {
    QString text;
    QRectF box; // points, from the top left of the page
};

// One page as pdftotext reports it. The words keep the order of its output, which find() relies on
// to match a phrase as consecutive words.
struct PdfPage {
    QSizeF size; // points
    QList<Word> words;
    // Words of one line starting with `first`, joined by blanks, and their box.
    bool find(const QString &phrase, QRectF *box = nullptr) const
    {
        // Each part must equal a whole word, so "UNIDAD" finds the column caption but not
        // "UNIDAD-001" or "UNIDADES".
        const QStringList parts = phrase.split(QLatin1Char(' '));
        // On a page with fewer words than the phrase the loop does not run at all; of several
        // matches the first one wins.
        for (qsizetype i = 0; i + parts.size() <= words.size(); ++i) {
            bool match = true;
            QRectF b;
            for (qsizetype k = 0; k < parts.size() && match; ++k) {
                match = words.at(i + k).text == parts.at(k);
                // The box grows over the words matched so far and is handed out only when the
                // whole phrase fits, so a failed search leaves the caller's box as it was.
                b = k == 0 ? words.at(i + k).box : b.united(words.at(i + k).box);
            }
            if (match) {
                if (box)
                    *box = b;
                return true;
            }
        }
        return false;
    }
};

QList<PdfPage> readPdf(const QString &file)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    QList<PdfPage> pages;
    static const QRegularExpression pageRe(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    // Groups 1 to 4 are the corners and 5 is the text, which can run up to the next '<' because
    // that character arrives escaped inside a word.
    static const QRegularExpression wordRe(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // Splitting at the closing tag leaves one page per chunk; what follows the last page has no
    // page tag and is skipped below.
    const QStringList chunks = html.split(QStringLiteral("</page>"));
    for (const QString &chunk : chunks) {
        const auto pm = pageRe.match(chunk);
        if (!pm.hasMatch())
            continue;
        PdfPage page;
        page.size = QSizeF(pm.captured(1).toDouble(), pm.captured(2).toDouble());
        auto it = wordRe.globalMatch(chunk);
        while (it.hasNext()) {
            const auto m = it.next();
            QString t = m.captured(5);
            t.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            // The rectangle is built from two corners with y growing downwards, so top() is
            // smaller than bottom() in the checks.
            page.words << Word{t, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
        }
        pages << page;
    }
    return pages;
}

// Codes zbarimg reads in a PNG of the page (one line each, "QR-Code:" removed).
QStringList readCodes(const QString &png)
{
    // Taking the exit code keeps run() from failing the test when zbarimg finds nothing; callers
    // judge the returned list instead.
    int code = 0;
    const QString out = run(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png}, &code);
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString renderPage(const QString &pdf, const QString &stem, int dpi, int page = 1)
{
    // First and last page are the same, and -singlefile makes the tool write exactly stem.png
    // without adding a page number, which is the name returned.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                     QString::number(page), QStringLiteral("-l"), QString::number(page),
                                     QStringLiteral("-singlefile"), pdf, stem});
    return stem + QStringLiteral(".png");
}

// A list of `rows` devices with a picture column.
struct Listado {
    QStandardItemModel model{0, 3};
    GridView grid;
    explicit Listado(int rows, const QImage &picture = {})
    {
        model.setHorizontalHeaderLabels({"DISPOSITIVO", "VEL", "FOTO"});
        // Rows count from 1 and are padded to three digits, so 45 rows run from UNIDAD-001 to
        // UNIDAD-045 and tests can search for the last one by its number.
        for (int r = 1; r <= rows; ++r) {
            QList<QStandardItem *> items{new QStandardItem, new QStandardItem, new QStandardItem};
            items[0]->setData(QStringLiteral("UNIDAD-%1").arg(r, 3, 10, QLatin1Char('0')), Qt::EditRole);
            items[1]->setData(double(r), Qt::EditRole);
            if (!picture.isNull())
                items[2]->setData(picture, Qt::DecorationRole);
            model.appendRow(items);
        }
        grid.setModel(&model);
        GridColumn foto("FOTO", "FOTO", 120);
        foto.kind = GridColumnKind::Image;
        // The first argument repeats a header label of the model; the second is the caption that
        // gets printed, so tests look for UNIDAD and not DISPOSITIVO.
        grid.setColumns({GridColumn("DISPOSITIVO", "UNIDAD", 150), GridColumn("VEL", "VEL", 60, "0.0"), foto});
        grid.setReportTitle(QStringLiteral("REPORTE DE UNIDADES"));
    }
};

} // namespace

TEST(PrintPages, PaperBandsAndPageNumbersAsSet)
{
    // One print-out and what it must give. As footers holds one text per page, its length is also
    // the expected number of pages.
    struct Case {
        const char *name;
        PaperSize paper;
        QPageLayout::Orientation orientation;
        QSizeF points; // width x height
        double margin, header, footer;
        PageNumbers numbers;
        int rows;
        QStringList footers; // per page
    };
    // Points are given for the page as it lies: A4 landscape is 297 x 210 mm, and 297 * 72 / 25.4
    // = 841.9. The same 45 rows take two A4 pages but fit on one A3 page.
    const Case cases[] = {
        {"report A4", PaperSize::A4, QPageLayout::Landscape, {841.9, 595.3}, 12.7, 2.54, 5.08, PageNumbers::PageOfPages, 45,
         {"Página 1 de 2", "Página 2 de 2"}},
        {"map A3", PaperSize::A3, QPageLayout::Landscape, {1190.6, 841.9}, 12.7, 6.35, 6.35, PageNumbers::PageOfPages, 45,
         {"Página 1 de 1"}},
        {"letter numerals", PaperSize::Letter, QPageLayout::Portrait, {612, 792}, 12.7, 6.35, 6.35, PageNumbers::Numeral, 80,
         {"1", "2"}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        Listado l(c.rows);
        // No centre header is set in these options, so the title looked for below has to come from
        // the grid's report title.
        GridPrintOptions o;
        o.page.paper = c.paper;
        o.page.orientation = c.orientation;
        o.page.marginsMm = QMarginsF(c.margin, c.margin, c.margin, c.margin);
        o.page.headerMm = c.header;
        o.page.footerMm = c.footer;
        o.page.pageNumbers = c.numbers;
        o.page.header.left = QStringLiteral("ZARURUZEZA");
        o.page.footer.left = QStringLiteral("IMPRESO POR demo");
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".pdf");
        GridPrinter::printToPdf(l.grid, file, o);

        const QList<PdfPage> pages = readPdf(file);
        // This must stop the test on a mismatch, because the loop indexes footers by page.
        ASSERT_EQ(pages.size(), c.footers.size()) << c.name;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const PdfPage &p = pages.at(i);
            EXPECT_NEAR(p.size.width(), c.points.width(), 1) << c.name;
            EXPECT_NEAR(p.size.height(), c.points.height(), 1) << c.name;
            QRectF title, left, number, footLeft;
            ASSERT_TRUE(p.find("REPORTE DE UNIDADES", &title)) << c.name;
            ASSERT_TRUE(p.find("ZARURUZEZA", &left)) << c.name;
            // With plain numerals the footer is the word "1" or "2". Rows do not match it, since
            // units read UNIDAD-001 and VEL has the format 0.0.
            ASSERT_TRUE(p.find(c.footers.at(i), &number)) << c.name << " " << c.footers.at(i).toStdString();
            ASSERT_TRUE(p.find("IMPRESO POR demo", &footLeft)) << c.name;
            // Header texts hang from the header distance, the footer stands on the footer distance.
            EXPECT_NEAR(title.top(), c.header * kPt, 2.0) << c.name;
            EXPECT_NEAR(left.top(), c.header * kPt, 2.0) << c.name;
            // For A4 the footer has to end 5.08 mm, or 14.4 points, above the lower edge: at 595.3
            // - 14.4 = 580.9 points from the top.
            EXPECT_NEAR(number.bottom(), c.points.height() - c.footer * kPt, 2.0) << c.name;
            EXPECT_NEAR(footLeft.bottom(), c.points.height() - c.footer * kPt, 2.0) << c.name;
            // Left texts start at the left margin, the page number ends at the right one, the
            // title is centred.
            EXPECT_NEAR(left.left(), c.margin * kPt, 1.0) << c.name;
            EXPECT_NEAR(footLeft.left(), c.margin * kPt, 1.0) << c.name;
            // For A4 landscape this is 841.9 - 36 = 805.9 points.
            EXPECT_NEAR(number.right(), c.points.width() - c.margin * kPt, 1.5) << c.name;
            EXPECT_NEAR(title.center().x(), c.points.width() / 2, 1.5) << c.name;
            // The body starts at the top margin.
            QRectF caption;
            ASSERT_TRUE(p.find("UNIDAD", &caption)) << c.name;
            // With the 36-point margin the caption must start between 35.5 and 42 points. The loop
            // asks this of each page, so the caption row has to be repeated.
            EXPECT_GT(caption.top(), c.margin * kPt - 0.5) << c.name;
            EXPECT_LT(caption.top(), c.margin * kPt + 6) << c.name;
        }
        // Finding the last row on the last page shows that the list was printed to its end.
        EXPECT_TRUE(pages.last().find(QStringLiteral("UNIDAD-%1").arg(c.rows, 3, 10, QLatin1Char('0')))) << c.name;
    }
    const QString info = run(QStringLiteral("pdfinfo"), {dir.filePath("map A3.pdf")});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+REPORTE DE UNIDADES")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+ZaruruzezA")))) << info.toStdString();
}

TEST(PrintPages, GridPicturesArePrintedInTheirCells)
{
    const QString text = QStringLiteral("SOLICITADA;15/03/2025 08:30:00;ABC-1234");
    const QImage qr = QrCode::image(text);
    ASSERT_FALSE(qr.isNull());
    Listado l(3, qr);
    QTemporaryDir dir;
    const QString file = dir.filePath("fotos.pdf");
    GridPrinter::printToPdf(l.grid, file);
    // One picture per row, drawn from the same image.
    const QString list = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    const QStringList lines = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The list opens with two heading lines, which mid(2) drops below, so a single picture already
    // makes three.
    ASSERT_GE(lines.size(), 3);
    int images = 0;
    for (const QString &line : lines.mid(2)) {
        // The columns are padded with blanks, so runs of them are collapsed first. Fields 2, 3 and
        // 4 are then type, width and height; the type check leaves out masks, which are listed as
        // smask.
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() > 4 && f.at(2) == QLatin1String("image")) {
            ++images;
            // The stored size equals the source size, so the picture went into the file with its
            // own pixels and is scaled only when drawn.
            EXPECT_EQ(f.at(3).toInt(), qr.width());
            EXPECT_EQ(f.at(4).toInt(), qr.height());
        }
    }
    EXPECT_EQ(images, 3) << list.toStdString();
    // The picture reads back as the code it shows, below the caption and beside its row's text.
    const QString png = renderPage(file, dir.filePath("fotos"), 300);
    // The number of codes is not asserted, as pdfimages has already counted the pictures; here
    // each code that was read must carry the text.
    const QStringList codes = readCodes(png);
    ASSERT_FALSE(codes.isEmpty());
    for (const QString &c : codes)
        EXPECT_EQ(c, text);
    const QList<PdfPage> pages = readPdf(file);
    ASSERT_EQ(pages.size(), 1);
    QRectF row1, row2;
    ASSERT_TRUE(pages.at(0).find("UNIDAD-001", &row1));
    ASSERT_TRUE(pages.at(0).find("UNIDAD-002", &row2));
    // Rows grow to the picture: 64 screen pixels are 48 points.
    EXPECT_GT(row2.top() - row1.top(), 48);
}

TEST(PrintPages, XlsxEmbedsThePicturesOfAnImageColumn)
{
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    Listado l(3, red);
    // The second row has no picture, the third another one.
    l.model.item(1, 2)->setData(QVariant(), Qt::DecorationRole);
    // The size differs from the red picture's 40 x 20, and that is how the two are told apart in
    // the archive.
    QImage blue(30, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    l.model.item(2, 2)->setData(blue, Qt::DecorationRole);
    QTemporaryDir dir;
    const QString file = dir.filePath("fotos.xlsx");
    GridExport::toXlsx(l.grid, file);
    // An .xlsx file is a zip archive, which Python opens with its standard library. The script
    // prints JSON: for each media file whether it has the PNG signature, with width and height
    // from its header; then the picture anchors as column and row; then the heights of the rows
    // that carry one.
    const char *script = R"PY(
import json, re, struct, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
media = sorted(n for n in names if n.startswith('xl/media/'))
sizes = []
for n in media:
    b = z.read(n)
    sizes.append([b[:8] == b'\x89PNG\r\n\x1a\n'] + list(struct.unpack('>II', b[16:24])))
drawing = z.read('xl/drawings/drawing1.xml').decode()
anchors = [[int(c), int(r)] for c, r in re.findall(r'<xdr:from><xdr:col>(\d+)</xdr:col><xdr:colOff>\d+</xdr:colOff><xdr:row>(\d+)</xdr:row>', drawing)]
sheet = z.read('xl/worksheets/sheet1.xml').decode()
rows = {r: float(h) for r, h in re.findall(r'<row r="(\d+)"[^>]*?ht="([\d.]+)"', sheet)}
print(json.dumps({'sizes': sizes, 'anchors': anchors, 'rows': rows}))
)PY";
    // With -c the script is the program text and the file becomes sys.argv[1]. The python3 found
    // on the path is used only when /usr/bin has none.
    const QString out = run(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                            {QStringLiteral("-c"), QString::fromUtf8(script), file});
    const QJsonObject got = QJsonDocument::fromJson(out.toUtf8()).object();
    const QJsonArray sizes = got.value("sizes").toArray();
    // Two, because the second row lost its picture. Output that is not JSON parses to an empty
    // object, so it also stops here, with the text in the message.
    ASSERT_EQ(sizes.size(), 2) << out.toStdString();
    QList<QSize> stored;
    for (const auto &s : sizes) {
        EXPECT_TRUE(s.toArray().at(0).toBool()); // PNG
        stored << QSize(s.toArray().at(1).toInt(), s.toArray().at(2).toInt());
    }
    // The order of the media names need not follow the rows, so the sizes are sorted by width
    // before they are compared.
    std::sort(stored.begin(), stored.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(stored, (QList<QSize>{{30, 30}, {40, 20}}));
    // Column C (index 2) of the first and third data rows (sheet rows 2 and 4).
    EXPECT_EQ(got.value("anchors").toArray(), QJsonArray({QJsonArray{2, 1}, QJsonArray{2, 3}}));
    // Rows with a picture are as tall as it and 4 pixels (24 and 34 pixels: 18 and 25.5 points);
    // the others keep theirs.
    const QJsonObject rows = got.value("rows").toObject();
    // These keys are sheet row numbers counted from 1, while the anchors above count from 0: the
    // first data row, below the captions, is key 2 but anchor row 1.
    EXPECT_NEAR(rows.value("2").toDouble(), 18, 0.01);
    EXPECT_NEAR(rows.value("4").toDouble(), 25.5, 0.01);
    // The script lists just the rows with a height attribute, so a missing key means that the
    // height was left alone.
    EXPECT_FALSE(rows.contains("3"));
}

TEST(PrintPreview, NonModalPreviewStaysOpenBesideItsWindowAndClosesWithIt)
{
    auto *window = new QWidget;
    auto *layout = new QVBoxLayout(window);
    // Allocated with new, like the window, so that the test decides when each of them is
    // destroyed.
    auto *l = new Listado(45);
    layout->addWidget(&l->grid);
    window->resize(600, 400);
    window->show();
    GridPrintOptions o;
    o.modal = false;
    o.fitToWidth = true;
    GridPrinter::preview(l->grid, o);
    // The call came back with the preview still open.
    QPointer<QPrintPreviewDialog> dialog;
    // The preview call returns no dialog, so it is looked up among the top-level windows. The
    // QPointer turns null when the dialog is destroyed, which the last check relies on.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QPrintPreviewDialog *>(w))
            dialog = d;
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Vista preliminar - REPORTE DE UNIDADES"));
    auto *pages = dialog->findChild<QPrintPreviewWidget *>();
    ASSERT_TRUE(pages);
    // Pending events are handled first so that the preview can lay out its pages before they are
    // counted.
    QApplication::processEvents();
    EXPECT_EQ(pages->pageCount(), 2);
    EXPECT_EQ(pages->orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(window->isEnabled());
    // The window goes, and its preview with it.
    l->grid.setParent(nullptr);
    // The grid had to leave the window first. It is a member of Listado, and a widget deletes its
    // children, so it would otherwise be destroyed here and once more by the next line.
    delete window;
    delete l;
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isNull());
}

TEST(PrintPreview, PreviewOpensOverMostOfTheScreen)
{
    auto *window = new QWidget;
    auto *layout = new QVBoxLayout(window);
    auto *l = new Listado(45);
    layout->addWidget(&l->grid);
    // The window is small on purpose of the check: a preview sized after it would fall short of
    // the limits below.
    window->resize(300, 200);
    window->show();
    GridPrintOptions o;
    o.modal = false;
    GridPrinter::preview(l->grid, o);
    QPointer<QPrintPreviewDialog> dialog;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QPrintPreviewDialog *>(w))
            dialog = d;
    ASSERT_TRUE(dialog);
    // Not the small frame of the preview's own size hint: its pages can be read.
    const QRect area = window->screen()->availableGeometry();
    // On an available area of 1920 x 1040, for example, the dialog must be at least 1440 x 780.
    EXPECT_GE(dialog->width(), area.width() * 3 / 4);
    EXPECT_GE(dialog->height(), area.height() * 3 / 4);
    EXPECT_TRUE(area.contains(dialog->geometry()));
    // Takes the grid out of the window, which would otherwise delete a member of Listado.
    l->grid.setParent(nullptr);
    delete window;
    delete l;
    QApplication::processEvents();
}

TEST(PrintPreview, HandlerTakesTheRequestAndPrintsIt)
{
    QList<PrintPreview::Request> seen;
    // The handler receives the setup, the modal flag and the drawing function, which lets the test
    // print the request itself without a dialog.
    PrintPreview::setHandler([&](const PrintPreview::Request &r) { seen << r; });
    FormPrinter form;
    form.text({0, 0, 100, 10}, QStringLiteral("HOLA"), FormPrinter::font(11));
    PageSetup setup;
    setup.paper = PaperSize::Letter;
    setup.orientation = QPageLayout::Portrait;
    form.preview(setup, false);
    // The handler is not tied to this test and its lambda refers to the local list, so it is
    // removed before the first assertion that could leave the test early.
    PrintPreview::setHandler({});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen.at(0).modal);
    EXPECT_EQ(seen.at(0).setup.paper, PaperSize::Letter);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("hola.pdf"));
    // The setup is applied before rendering, because paper and margins have to be known when
    // painting starts.
    seen.at(0).setup.apply(printer);
    seen.at(0).render(printer);
    const QList<PdfPage> pages = readPdf(dir.filePath("hola.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.at(0).find("HOLA"));
}

TEST(PrintPanel, ThePanelWithItsGridsInFull)
{
    QWidget panel;
    auto *layout = new QVBoxLayout(&panel);
    layout->addWidget(new QLabel(QStringLiteral("EVALUACION CONDUCTOR")));
    // Declared after the panel, so it is destroyed first and its grid leaves the panel by itself;
    // the panel then deletes the labels, which were made with new.
    Listado l(60);
    l.grid.setColumns({GridColumn("DISPOSITIVO", "UNIDAD", 150), GridColumn("VEL", "VEL", 60, "0.0")});
    layout->addWidget(&l.grid);
    layout->addWidget(new QLabel(QStringLiteral("TOTAL DE INFRACCIONES 60")));
    panel.resize(500, 300); // the grid shows a few rows only
    panel.show();
    QApplication::processEvents();

    QTemporaryDir dir;
    const QString file = dir.filePath("panel.pdf");
    PageSetup setup;
    setup.header.center = QStringLiteral("EVALUACION");
    PanelPrinter::printToPdf(&panel, file, setup);
    const QList<PdfPage> pages = readPdf(file);
    // Exactly two pages also means that first() and last() below cover the whole print-out.
    ASSERT_EQ(pages.size(), 2);
    QRectF top, first, last, bottom;
    ASSERT_TRUE(pages.first().find("EVALUACION CONDUCTOR", &top));
    ASSERT_TRUE(pages.first().find("UNIDAD-001", &first));
    ASSERT_TRUE(pages.last().find("UNIDAD-060", &last));
    ASSERT_TRUE(pages.last().find("TOTAL DE INFRACCIONES 60", &bottom));
    // The order on the panel must survive the page break: the heading above the first row, and the
    // total below the last row on the final page.
    EXPECT_LT(top.bottom(), first.top());
    EXPECT_LT(last.bottom(), bottom.top());
    // The panel's texts come at print size (a 9-point label is not blown up to the page width).
    EXPECT_LT(top.height(), 14);
    // No margins are set in this test, so the default applies: 36 points plus 9 * 0.75 = 6.75
    // gives 42.75, give or take 6.
    EXPECT_NEAR(top.left(), 12.7 * kPt + 9 * 0.75, 6);
    // Each unit must be on one of the two pages, so no row may be lost where the grid is split.
    for (int r = 1; r <= 60; ++r) {
        const QString id = QStringLiteral("UNIDAD-%1").arg(r, 3, 10, QLatin1Char('0'));
        EXPECT_TRUE(pages.first().find(id) || pages.last().find(id)) << id.toStdString();
    }
    EXPECT_TRUE(pages.last().find(QString::fromUtf8("Página 2 de 2")));
}

TEST(PrintForm, MobilizationOrderOnOneLetterPageWithItsQrCode)
{
    const QString content = QStringLiteral("SOLICITADA;15/03/2025 08:30:00;ABC-1234");
    const QImage qr = QrCode::image(content);
    // Modules of 5 pixels with a quiet zone of 2 modules.
    const QrCode::Matrix m = QrCode::encode(content);
    ASSERT_FALSE(m.isEmpty());
    // The matrix size includes the quiet zone, two modules on each side, so the dark part measured
    // at the end is size - 4 modules.
    EXPECT_EQ(qr.width(), m.size * 5);
    EXPECT_EQ(qr.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(qr.pixelColor(2 * 5, 2 * 5), QColor(Qt::black)); // the finder pattern's corner

    FormPrinter form;
    // Form coordinates are millimetres from the margins. Letter paper less 10 mm on each side
    // leaves 195.9 x 259.4 mm, so this frame fits on one page.
    form.rect({0, 0, 193, 258});
    form.text({0, 2, 193, 9}, QStringLiteral("ORDEN DE MOVILIZACION"), FormPrinter::font(18, true), Qt::AlignHCenter | Qt::AlignTop);
    form.line({0, 13}, {193, 13});
    form.text({2, 24, 37, 8}, QStringLiteral("MODELO :"), FormPrinter::font(11, true));
    form.text({41, 24, 149, 8}, QStringLiteral("HILUX 4X4"), FormPrinter::font(11));
    form.line({39, 22}, {39, 75});
    // The box is wider than the square code, so the height of 25 mm limits the code and space is
    // left on both sides.
    form.image({78, 150, 40, 25}, qr);
    form.line({59, 206}, {135, 206});
    form.text({59, 207, 76, 6}, QStringLiteral("FIRMA RESPONSABLE"), FormPrinter::font(12, true), Qt::AlignHCenter | Qt::AlignTop);
    PageSetup setup;
    setup.paper = PaperSize::Letter;
    setup.orientation = QPageLayout::Portrait;
    setup.marginsMm = QMarginsF(10, 10, 10, 10);
    setup.pageNumbers = PageNumbers::None;
    QTemporaryDir dir;
    const QString file = dir.filePath("om.pdf");
    form.printToPdf(file, setup);

    const QList<PdfPage> pages = readPdf(file);
    ASSERT_EQ(pages.size(), 1);
    const PdfPage &p = pages.at(0);
    EXPECT_NEAR(p.size.width(), 612, 0.5);  // 215.9 mm
    EXPECT_NEAR(p.size.height(), 792, 0.5); // 279.4 mm
    QRectF title, label, value, firma;
    ASSERT_TRUE(p.find("ORDEN DE MOVILIZACION", &title));
    ASSERT_TRUE(p.find("MODELO :", &label));
    ASSERT_TRUE(p.find("HILUX 4X4", &value));
    ASSERT_TRUE(p.find("FIRMA RESPONSABLE", &firma));
    EXPECT_NEAR(title.top(), 12 * kPt, 2);                  // 10 mm margin + 2 mm
    EXPECT_NEAR(title.center().x(), (10 + 96.5) * kPt, 1.5); // centred across the 193 mm frame
    EXPECT_NEAR(label.left(), 12 * kPt, 1);
    EXPECT_NEAR(label.top(), 34 * kPt, 2);
    // The value starts at 41 mm in the form, and the margin adds 10.
    EXPECT_NEAR(value.left(), 51 * kPt, 1);
    // The text box runs from 59 to 135 mm, so its middle is 59 + 38; with the margin that is 107
    // mm, or 303.3 points.
    EXPECT_NEAR(firma.center().x(), (10 + 59 + 38) * kPt, 1.5);
    EXPECT_NEAR(firma.top(), 217 * kPt, 2);
    EXPECT_FALSE(p.find("Página"));

    // The code reads back, inside its box.
    const int dpi = 200;
    const QString png = renderPage(file, dir.filePath("om"), dpi);
    // Comparing with a one-item list asks for a single code on the page, with exactly this text.
    EXPECT_EQ(readCodes(png), QStringList({content}));
    const QImage page(png);
    ASSERT_FALSE(page.isNull());
    QRect dark;
    // Pixels per millimetre, about 7.87 at 200 dpi.
    const double px = dpi / 25.4;
    // The image box with the margin added, in pixels: the left edge at 88 mm becomes 692 and the
    // top at 160 mm becomes 1259.
    const QRect box(int((10 + 78) * px), int((10 + 150) * px), int(40 * px), int(25 * px));
    // The scan goes 20 pixels, about 2.5 mm, beyond the box to catch a code that spills over; the
    // form draws nothing else that close. The rectangle grows to enclose each pixel with a gray
    // value under 100.
    for (int y = box.top() - 20; y < box.bottom() + 20; ++y)
        for (int x = box.left() - 20; x < box.right() + 20; ++x)
            if (qGray(page.pixel(x, y)) < 100)
                dark |= QRect(x, y, 1, 1);
    // A square code 25 mm tall, centred across the 40 mm box (its white quiet zone is not seen).
    EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(dark)) << dark.x() << "," << dark.y() << " " << dark.width() << "x" << dark.height();
    EXPECT_NEAR(dark.center().x(), box.center().x(), 3);
    // The box is 196.9 pixels tall. If the size were 33 modules, the dark part would be 29 of
    // them: 196.9 * 29 / 33 = 173 pixels.
    EXPECT_NEAR(dark.height(), 25 * px * (m.size - 4) / m.size, 4);
}
