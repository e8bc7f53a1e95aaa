#include "gui/mainwindow/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/crawl/crawl_run.h"
#include "core/results/issues_overview.h"
#include "core/store/database.h"
#include "crawl_tables.h"
#include "gui/mainwindow/all_urls_tab.h"
#include "gui/mainwindow/audit_view.h"
#include "gui/mainwindow/issues_tab.h"
#include "gui/mainwindow/options_panel.h"
#include "temp_dir.h"
#include "test_server.h"

using namespace crawlspect;
using namespace crawlspect::ui;

namespace {

// A control of the window by its object name. A missing one is a failure
// named here, and the run stops rather than dereference nothing.
template <class W>
W* child(QObject* root, const char* name) {
  W* found = root->findChild<W*>(name);
  if (!QTest::qVerify(found != nullptr, name, "control not found", __FILE__, __LINE__)) qFatal("no control %s", name);
  return found;
}

QAbstractItemModel* listOf(QObject* root, const char* viewName) { return child<QTreeView>(root, viewName)->model(); }

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

  struct Message {
    std::string title, text;
  };
  std::vector<Message> messages;
  testsupport::TempDir dir;
  testsupport::TestServer site;

  std::unique_ptr<MainWindow> makeWindow(const std::string& project = {}) {
    auto window = std::make_unique<MainWindow>(AppSetup{dir.path().string(), dir.file("no-template.db"), project});
    // A crawl left unsaved is dropped without a question unless a test asks otherwise.
    window->setUnsavedCrawlAnswer([] { return ProjectSaving::Choice::Discard; });
    window->show();
    window->openStartupProject();
    return window;
  }

  // Starts a crawl of `url` with the Check button and waits for its end.
  void crawl(MainWindow* window, const std::string& url) {
    child<QLineEdit>(window, "startUrlEdit")->setText(QString::fromStdString(url));
    auto* check = child<QToolButton>(window, "checkButton");
    QTest::mouseClick(check, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(check->text(), QString("Check"), 20000);
  }

 private slots:
  void initTestCase() {
    QtDesktop::setMessageSink([this](const std::string& title, const std::string& text, MessageIcon) {
      messages.push_back({title, text});
    });
    site.page("/", "<title>Home</title><a href=\"/a\">A</a> <a href=\"/b\">B</a>")
        .page("/a", "<title>Home</title><a href=\"/b\">B</a>")
        .page("/b", "<a href=\"/\">home</a>")
        .slow("/slow", "<a href=\"/a\">A</a>", 100, 50);
    site.start();
  }

  void startsWithTheAllUrlsTabAndTheControlsNamed() {
    auto window = makeWindow();
    auto* tabs = child<QTabWidget>(window.get(), "resultTabs");
    QCOMPARE(tabs->count(), 13);
    // The overviews come last.
    QCOMPARE(tabs->widget(tabs->count() - 2)->objectName(), QString("issuesTab"));
    QCOMPARE(tabs->tabText(tabs->count() - 2), QString("Issues"));
    QCOMPARE(tabs->widget(tabs->count() - 1)->objectName(), QString("chartsTab"));
    QCOMPARE(tabs->tabText(tabs->count() - 1), QString("Charts"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->widget(0), child<QWidget>(window.get(), "allUrlsTab"));
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    for (const char* caption :
         {"All URLs", "SEO Audit", "Internal URLs", "Found Links", "Found Titles", "Found Descriptions",
          "Found H1 Tags", "Found H2 Tags", "Anchor List", "Response Codes", "Indexability"})
      QVERIFY2(captions.indexOf(caption) >= 0, caption);
    QVERIFY(captions.indexOf("All URLs") < captions.indexOf("SEO Audit"));
    QVERIFY(captions.indexOf("Found H2 Tags") < captions.indexOf("Anchor List"));
    QCOMPARE(child<QToolButton>(window.get(), "checkButton")->text(), QString("Check"));
    QVERIFY(child<QTreeView>(window.get(), "anchorsView"));
    auto* timeoutsLine = child<QWidget>(window.get(), "timeoutsLine");
    QVERIFY(!timeoutsLine->isVisible());
    QTest::mouseClick(child<QCheckBox>(window.get(), "showOptionsCheck"), Qt::LeftButton);
    QVERIFY(timeoutsLine->isVisible() && child<QWidget>(window.get(), "ignoreExtensionsLine")->isVisible() &&
            child<QWidget>(window.get(), "ignoreUrlsPanel")->isVisible());
    auto* startUrl = child<QLineEdit>(window.get(), "startUrlEdit");
    QTRY_COMPARE(startUrl->selectedText(), startUrl->text());
  }

  void crawlFromTheWindow() {
    auto window = makeWindow();
    child<QLineEdit>(window.get(), "startUrlEdit")->setText(QString::fromStdString(site.url("/")));
    auto* check = child<QToolButton>(window.get(), "checkButton");
    auto* scopeLine = child<QWidget>(window.get(), "scopeLine");
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(check->text(), QString("STOP"));
    QVERIFY(!scopeLine->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(check->text(), QString("Check"), 20000);
    QVERIFY(scopeLine->isEnabled());
    auto* urls = listOf(window.get(), "internalUrlsView");
    QCOMPARE(urls->rowCount(), 3);
    QCOMPARE(urls->index(1, 0).data().toString(), QString::fromStdString(site.url("/a")));
    QVERIFY(!urls->index(2, 1).data().toString().isEmpty());
    QCOMPARE(child<QLabel>(window.get(), "urlTotalStatus")->text(), QString("Total URLs: 3"));
    QCOMPARE(child<QLabel>(window.get(), "positionStatus")->text(), QString("3 / 3"));
    QCOMPARE(child<QLabel>(window.get(), "loadingStatus")->text(), QString());
    QCOMPARE(child<QLabel>(window.get(), "paceStatus")->text(), QString());
    QVERIFY(messages.empty());
  }

  void allUrlsTableSortsFiltersShowsDetailsAndExports() {
    auto window = makeWindow();
    crawl(window.get(), site.url("/"));
    auto* view = child<QTreeView>(window.get(), "allUrlsView");
    auto* urls = view->model();
    const QString home = QString::fromStdString(site.url("/")), b = QString::fromStdString(site.url("/b"));
    QTRY_COMPARE(urls->rowCount(), 3);
    QTRY_COMPARE(urls->index(0, 0).data().toString(), home);
    QCOMPARE(urls->index(0, int(UrlColumn::Status)).data().toString(), QString("200"));
    QCOMPARE(urls->index(0, int(UrlColumn::Depth)).data().toString(), QString("0"));
    QCOMPARE(child<QLabel>(window.get(), "urlCountLabel")->text(), QString("3 of 3 URLs"));

    // The header's sort: /b has two links in.
    view->sortByColumn(int(UrlColumn::Inlinks), Qt::DescendingOrder);
    QTRY_COMPARE(urls->index(0, 0).data().toString(), b);
    QCOMPARE(urls->index(0, int(UrlColumn::Inlinks)).data().toString(), QString("2"));
    // Its details: the two pages linking to it.
    view->setCurrentIndex(urls->index(0, 0));
    auto* inlinks = listOf(window.get(), "urlInlinksView");
    QTRY_COMPARE(inlinks->rowCount(), 2);

    // The quick filter (after a pause in typing), a chosen column, the class filter.
    auto* filter = child<QLineEdit>(window.get(), "urlFilterEdit");
    QTest::keyClicks(filter, "/A");
    QTRY_COMPARE(urls->rowCount(), 1);
    QTRY_VERIFY(urls->index(0, 0).data().toString().endsWith("/a"));
    QCOMPARE(inlinks->rowCount(), 0);  // the selection went with the rows
    child<QComboBox>(window.get(), "urlFilterColumnCombo")->setCurrentIndex(1 + int(UrlColumn::Title));
    QTRY_COMPARE(urls->rowCount(), 0);
    filter->clear();
    auto* classes = child<QComboBox>(window.get(), "urlClassCombo");
    classes->setCurrentText("Non-indexable");
    QTRY_COMPARE(urls->rowCount(), 0);
    classes->setCurrentText("2xx");
    QTRY_COMPARE(urls->rowCount(), 3);

    // Only the URLs a statement returns, under its caption, until "Show All".
    auto* tab = child<AllUrlsTab>(window.get(), "allUrlsTab");
    tab->showOnlyUrls("SELECT URL FROM PAGES WHERE TITLE = 'Home'", "Title is Home");
    QTRY_COMPARE(urls->rowCount(), 2);
    QCOMPARE(child<QLabel>(window.get(), "urlRestrictionLabel")->text(), QString("Title is Home"));
    QTest::mouseClick(child<QToolButton>(window.get(), "clearUrlRestrictionButton"), Qt::LeftButton);
    QTRY_COMPARE(urls->rowCount(), 3);

    // The export writes the rows as sorted on screen, to XLSX by the name's extension.
    const std::string xlsx = dir.file("all.xlsx"), csv = dir.file("all.csv");
    window->setFileChooser([&](const QString&) { return QString::fromStdString(xlsx); });
    child<QAction>(window.get(), "exportAllUrlsAction")->trigger();
    QTRY_VERIFY(std::filesystem::exists(xlsx));
    QCOMPARE(testsupport::readFile(xlsx).substr(0, 2), std::string("PK"));
    window->setFileChooser([&](const QString&) { return QString::fromStdString(csv); });
    child<QAction>(window.get(), "exportAllUrlsAction")->trigger();
    QTRY_VERIFY(std::filesystem::exists(csv));
    const std::string written = testsupport::readFile(csv);
    QVERIFY2(written.find("\r\n" + b.toStdString() + ",200,") < written.find("\r\n" + home.toStdString() + ","),
             written.c_str());

    // A moved column stays where it was put in the next window.
    view->header()->moveSection(view->header()->visualIndex(int(UrlColumn::WordCount)), 1);
    window.reset();
    auto next = makeWindow();
    QCOMPARE(child<QTreeView>(next.get(), "allUrlsView")->header()->visualIndex(int(UrlColumn::WordCount)), 1);
    child<QTreeView>(next.get(), "allUrlsView")->header()->moveSection(1, int(UrlColumn::WordCount));
    QVERIFY(messages.empty());
  }

  void resultsDetailsAndExports() {
    auto window = makeWindow();
    crawl(window.get(), site.url("/"));
    auto* titles = listOf(window.get(), "titlesView");
    QTRY_VERIFY(!window->refreshRunning() && titles->rowCount() > 0);

    // Found Titles: "Home" twice, the untitled page on its own; the audit names the repeat.
    QCOMPARE(titles->rowCount(), 2);
    QCOMPARE(titles->index(0, 0).data().toString(), QString("Home"));
    QCOMPARE(titles->index(0, 1).data().toString(), QString("2"));
    auto* audit = child<AuditView>(window.get(), "auditView");
    QVERIFY2(audit->allText().find("Title is not unique (Home)\r\n") != std::string::npos, audit->allText().c_str());
    QCOMPARE(listOf(window.get(), "summaryView")->rowCount(), 14);
    // Every crawled page is judged; the filter keeps the indexable ones.
    auto* indexability = listOf(window.get(), "indexabilityView");
    const int judged = indexability->rowCount();
    QVERIFY(judged > 0);
    child<QComboBox>(window.get(), "indexabilityFilterCombo")->setCurrentIndex(1);
    for (int row = 0; row < indexability->rowCount(); ++row)
      QCOMPARE(indexability->index(row, 1).data().toString(), QString("Yes"));
    child<QComboBox>(window.get(), "indexabilityFilterCombo")->setCurrentIndex(0);
    QCOMPARE(indexability->rowCount(), judged);
    audit->setCurrentIndex(audit->model()->index(0, 0));
    child<QAction>(window.get(), "copySelectedAuditAction")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("Title is not unique (Home)\r\n"));

    // A link's sources, and a page's details.
    const QString b = QString::fromStdString(site.url("/b"));
    auto* foundLinks = child<QTreeView>(window.get(), "foundLinksView");
    auto* links = foundLinks->model();
    int row = 0;
    while (row < links->rowCount() && links->index(row, 0).data().toString() != b) ++row;
    QVERIFY(row < links->rowCount());
    foundLinks->setCurrentIndex(links->index(row, 0));
    QCOMPARE(child<QLabel>(window.get(), "linkSourcesCaption")->text(), b);
    QCOMPARE(listOf(window.get(), "linkSourcesView")->rowCount(), 2);
    auto* internalUrls = child<QTreeView>(window.get(), "internalUrlsView");
    internalUrls->setCurrentIndex(internalUrls->model()->index(0, 0));
    QCOMPARE(child<QPlainTextEdit>(window.get(), "pageTitleBox")->toPlainText(), QString("Home"));
    QCOMPARE(child<QLabel>(window.get(), "titleLengthLabel")->text(), QString("Length: 4"));
    // "Copy URL" on the internal URL list copies the selected row's URL.
    child<QAction>(window.get(), "copyInternalUrlAction")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(site.url("/")));

    // Exports: CSV by extension, with the BOM and CR LF; a folder that cannot be written is reported.
    const std::string csv = dir.file("titles.CSV");
    window->setFileChooser([&](const QString&) { return QString::fromStdString(csv); });
    QTest::mouseClick(child<QPushButton>(window.get(), "exportTitlesButton"), Qt::LeftButton);
    const std::string written = testsupport::readFile(csv);
    QVERIFY2(written.rfind("\xEF\xBB\xBFTitle", 0) == 0, written.c_str());
    QVERIFY(written.find("Home") != std::string::npos && written.find("\r\n") != std::string::npos);
    messages.clear();
    testsupport::writeFile(dir.file("plain"), "x");
    window->setFileChooser([&](const QString&) { return QString::fromStdString(dir.file("plain") + "/x.csv"); });
    QTest::mouseClick(child<QPushButton>(window.get(), "exportSitemapButton"), Qt::LeftButton);
    QCOMPARE(messages.size(), size_t(1));
    QVERIFY(messages[0].text.find("x.csv") != std::string::npos);
    messages.clear();
  }

  void projectsSavedOpenedAndLoadedInACopy() {
    std::string saved = dir.file("my project.db");
    {
      auto window = makeWindow();
      crawl(window.get(), site.url("/"));
      window->setFileChooser([&](const QString& dialog) {
        return dialog == "saveProjectDialog" ? QString::fromStdString(saved) : QString();
      });
      child<QAction>(window.get(), "saveProjectAction")->trigger();
      QVERIFY(std::filesystem::exists(saved));

      std::vector<std::string> started;
      QtDesktop::setProgramCopySink([&](const std::vector<std::string>& args) { started = args; });
      window->setFileChooser([&](const QString& dialog) {
        return dialog == "openProjectDialog" ? QString::fromStdString(saved) : QString();
      });
      child<QAction>(window.get(), "loadProjectAction")->trigger();
      QtDesktop::setProgramCopySink({});
      QCOMPARE(started, std::vector<std::string>{saved});
    }
    // The copy started with that path opens it: the list in crawl order, the lists refreshed.
    auto window = makeWindow(saved);
    auto* urls = listOf(window.get(), "internalUrlsView");
    QCOMPARE(urls->rowCount(), 3);
    QCOMPARE(urls->index(0, 0).data().toString(), QString::fromStdString(site.url("/")));
    // Load times come back from the saved fetches.
    QVERIFY(!urls->index(0, 1).data().toString().isEmpty());
    QTRY_COMPARE(listOf(window.get(), "foundLinksView")->rowCount(), 3);
  }

  // A crawl that was never saved is not dropped without a question: Cancel
  // keeps it, Discard lets it go, Save writes it first. "New Project" and
  // "Load Project..." start a copy of the program and leave it as it is.
  void unsavedCrawlIsAskedAboutBeforeItIsDropped() {
    auto window = makeWindow();
    crawl(window.get(), site.url("/"));
    auto* urls = listOf(window.get(), "internalUrlsView");
    QCOMPARE(urls->rowCount(), 3);
    int asked = 0;
    ProjectSaving::Choice answer = ProjectSaving::Choice::Cancel;
    window->setUnsavedCrawlAnswer([&] {
      ++asked;
      return answer;
    });

    // A new Check, cancelled: no run, the crawl as it was.
    child<QLineEdit>(window.get(), "startUrlEdit")->setText(QString::fromStdString(site.url("/b")));
    QTest::mouseClick(child<QToolButton>(window.get(), "checkButton"), Qt::LeftButton);
    QCOMPARE(asked, 1);
    QCOMPARE(window->crawlRun().state(), RunState::Idle);
    QCOMPARE(urls->rowCount(), 3);
    QCOMPARE(urls->index(0, 0).data().toString(), QString::fromStdString(site.url("/")));
    // Closing, cancelled: the window and its working file stay.
    QVERIFY(!window->close());
    QCOMPARE(asked, 2);
    QVERIFY(window->isVisible() && std::filesystem::exists(window->workingFile()));

    std::vector<std::string> started;
    QtDesktop::setProgramCopySink([&](const std::vector<std::string>& args) { started = args; });
    child<QAction>(window.get(), "newProjectAction")->trigger();
    QtDesktop::setProgramCopySink({});
    QCOMPARE(asked, 2);
    QCOMPARE(started, std::vector<std::string>{});

    // Discarded: the new run replaces the crawl.
    answer = ProjectSaving::Choice::Discard;
    crawl(window.get(), site.url("/b"));
    QCOMPARE(asked, 3);
    QCOMPARE(urls->index(0, 0).data().toString(), QString::fromStdString(site.url("/b")));

    // Saved on closing: the file holds the crawl, then the window goes.
    answer = ProjectSaving::Choice::Save;
    const std::string saved = dir.file("kept.db");
    window->setFileChooser([&](const QString& dialog) {
      return dialog == "saveProjectDialog" ? QString::fromStdString(saved) : QString();
    });
    const std::string working = window->workingFile();
    QVERIFY(window->close());
    QCOMPARE(asked, 4);
    QVERIFY(!std::filesystem::exists(working));
    auto reopened = makeWindow(saved);
    QCOMPARE(listOf(reopened.get(), "internalUrlsView")->index(0, 0).data().toString(),
             QString::fromStdString(site.url("/b")));
  }

  // The title names the project's file and marks what is not saved yet.
  void titleNamesTheProjectAndMarksUnsavedChanges() {
    const std::string saved = dir.file("titled.db");
    {
      auto window = makeWindow();
      QCOMPARE(window->windowTitle(), QString("ZORVANE - Crawlspect[*]"));
      QVERIFY(!window->isWindowModified());
      crawl(window.get(), site.url("/"));
      QVERIFY(window->isWindowModified());
      window->setFileChooser([&](const QString& dialog) {
        return dialog == "saveProjectDialog" ? QString::fromStdString(saved) : QString();
      });
      child<QAction>(window.get(), "saveCurrentProjectAction")->trigger();
      QCOMPARE(window->windowTitle(), QString("titled.db[*] - ZORVANE - Crawlspect"));
      QVERIFY(!window->isWindowModified());
      // Saved once, closed without a question.
      window->setUnsavedCrawlAnswer([] {
        qFatal("asked about a saved crawl");
        return ProjectSaving::Choice::Cancel;
      });
      QVERIFY(window->close());
    }
    auto window = makeWindow(saved);
    QCOMPARE(window->windowTitle(), QString("titled.db[*] - ZORVANE - Crawlspect"));
    QVERIFY(!window->isWindowModified());
  }

  // The menus open with Alt and their letter, the commands have the usual
  // keys, F5 checks and Esc stops.
  void menusAndCommandsHaveTheirKeys() {
    auto window = makeWindow();
    const struct {
      const char* action;
      QKeySequence keys;
    } shortcuts[] = {
        {"newProjectAction", QKeySequence("Ctrl+N")},
        {"loadProjectAction", QKeySequence("Ctrl+O")},
        {"saveCurrentProjectAction", QKeySequence("Ctrl+S")},
        {"saveProjectAction", QKeySequence("Ctrl+Shift+S")},
        {"exitAction", QKeySequence("Ctrl+Q")},
        {"checkAction", QKeySequence("F5")},
        {"stopAction", QKeySequence("Esc")},
    };
    for (const auto& s : shortcuts) QCOMPARE(child<QAction>(window.get(), s.action)->shortcut(), s.keys);
    // Captions keep their text; the menus show it with the Alt key's letter marked.
    QCOMPARE(child<QAction>(window.get(), "saveProjectAction")->text(), QString("Save Project &As..."));
    QCOMPARE(child<QAction>(window.get(), "exportSitemapAction")->text(), QString("Export Site&map..."));
    QCOMPARE(child<QPushButton>(window.get(), "exportSitemapButton")->text(), QString("Export Sitemap..."));
    QStringList keys;
    for (auto* menu : {"fileMenu", "toolsMenu", "settingsMenu", "helpMenu"}) {
      auto* shown = child<QMenu>(window.get(), menu);
      keys << shown->title();
      QStringList taken;
      for (QAction* action : shown->actions()) {
        if (action->isSeparator()) continue;
        const QString text = action->text();
        QVERIFY2(text.count('&') == 1, qPrintable(text));
        const QString key = text.mid(text.indexOf('&') + 1, 1).toLower();
        QVERIFY2(!taken.contains(key), qPrintable(text));
        taken << key;
      }
    }
    QCOMPARE(keys, (QStringList{"&File", "&Tools", "&Settings", "&Help"}));

    // F5 checks and Esc stops, wherever the focus is in the window.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* startUrl = child<QLineEdit>(window.get(), "startUrlEdit");
    startUrl->setText(QString::fromStdString(site.url("/slow")));
    startUrl->setFocus();
    auto* check = child<QToolButton>(window.get(), "checkButton");
    QTest::keyClick(startUrl, Qt::Key_F5);
    QCOMPARE(check->text(), QString("STOP"));
    QTest::keyClick(startUrl, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(check->text(), QString("Check"), 2000);

    // Alt+F in the start URL field opens File and types nothing.
    QTest::keyClick(startUrl, Qt::Key_F, Qt::AltModifier);
    auto* fileMenu = child<QMenu>(window.get(), "fileMenu");
    QTRY_VERIFY(fileMenu->isVisible());
    QCOMPARE(startUrl->text(), QString::fromStdString(site.url("/slow")));
    fileMenu->close();
  }

  // The window can be made smaller than it starts, not too small, and
  // "Show Options" makes it no wider.
  void sizeHasAFloorAndOptionsDoNotWidenTheWindow() {
    auto window = makeWindow();
    const QSize least = window->minimumSize();
    QVERIFY2(least.width() >= 500 && least.width() < 983 && least.height() >= 300 && least.height() < 545,
             qPrintable(QString("%1x%2").arg(least.width()).arg(least.height())));
    auto* showOptions = child<QCheckBox>(window.get(), "showOptionsCheck");
    if (showOptions->isChecked()) QTest::mouseClick(showOptions, Qt::LeftButton);
    window->resize(least);
    QTRY_COMPARE(window->size(), least);
    QTest::mouseClick(showOptions, Qt::LeftButton);
    QVERIFY(child<QWidget>(window.get(), "requestsLine")->isVisible());
    QTest::qWait(50);
    QCOMPARE(window->width(), least.width());
    QTest::mouseClick(showOptions, Qt::LeftButton);
  }

  // Every fetch in the Response Codes tab: filtered by class, a URL's
  // redirect chain and the pages linking to it with their anchor texts.
  void responseCodesShowChainsAndInlinks() {
    testsupport::TestServer other;
    // "localhost" is another site than 127.0.0.1: its link is external.
    const std::string external = "http://localhost:" + std::to_string(site.port()) + "/a";
    other.page("/", "<a href=\"/gone\">first</a> <a href=\"/moved\">m</a> <a href=\"" + external + "\">out</a>")
        .page("/end", "<a href=\"/gone\">second</a>")
        .status("/gone", 404)
        .redirect("/moved", "/end", 302);
    other.start();
    auto window = makeWindow();
    auto* checkExternal = child<QCheckBox>(window.get(), "checkExternalCheck");
    QVERIFY(!checkExternal->isChecked());
    checkExternal->setChecked(true);
    crawl(window.get(), other.url("/"));
    auto* rows = listOf(window.get(), "responseCodesView");
    // The redirect's target is crawled as a page of its own.
    QTRY_VERIFY(!window->refreshRunning() && rows->rowCount() == 5);
    QCOMPARE(listOf(window.get(), "summaryView")->index(8, 1).data().toString(), QString("1"));  // Responses 4xx

    auto* filter = child<QComboBox>(window.get(), "responseClassCombo");
    filter->setCurrentText("4xx");
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->index(0, 0).data().toString(), QString::fromStdString(other.url("/gone")));
    QCOMPARE(rows->index(0, 1).data().toString(), QString("404"));
    auto* view = child<QTreeView>(window.get(), "responseCodesView");
    view->setCurrentIndex(rows->index(0, 0));
    auto* inlinks = listOf(window.get(), "responseInlinksView");
    QCOMPARE(inlinks->rowCount(), 2);
    QCOMPARE(inlinks->index(0, 1).data().toString(), QString("first"));
    QCOMPARE(inlinks->index(1, 0).data().toString(), QString::fromStdString(other.url("/end")));
    QCOMPARE(inlinks->index(1, 1).data().toString(), QString("second"));

    filter->setCurrentText("3xx");
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->index(0, 2).data().toString(), QString::fromStdString(other.url("/end")));
    // The columns after the first are as wide as what they show.
    for (int c = 1; c < rows->columnCount(); ++c) {
      const QString shown = rows->index(0, c).data().toString();
      QVERIFY2(view->columnWidth(c) >= view->fontMetrics().horizontalAdvance(shown), qPrintable(shown));
    }
    view->setCurrentIndex(rows->index(0, 0));
    auto* chain = listOf(window.get(), "redirectChainView");
    QCOMPARE(chain->rowCount(), 1);
    QCOMPARE(chain->index(0, 1).data().toString(), QString::fromStdString(other.url("/end")));
    QCOMPARE(chain->index(0, 2).data().toString(), QString("302"));
    filter->setCurrentText("Failed");
    QCOMPARE(rows->rowCount(), 0);
    filter->setCurrentText("External");
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->index(0, 0).data().toString(), QString::fromStdString(external));
    QCOMPARE(rows->index(0, 1).data().toString(), QString("200"));
    QVERIFY(messages.empty());
    // The box is a stored option; the tests after this one run without it.
    QVERIFY(testsupport::readFile(dir.file("settings.ini")).find("CheckExternalLinks=1") != std::string::npos);
    checkExternal->setChecked(false);
  }

  void issuesAndChartsFollowTheCrawl() {
    auto window = makeWindow();
    auto* tabs = child<QTabWidget>(window.get(), "resultTabs");
    auto* issuesTab = child<IssuesTab>(window.get(), "issuesTab");
    tabs->setCurrentWidget(issuesTab);
    auto* issues = listOf(window.get(), "issuesView");
    QCOMPARE(issues->rowCount(), static_cast<int>(issueRules().size()));
    auto rowOf = [&](const QString& caption) {
      for (int r = 0; r < issues->rowCount(); ++r)
        if (issues->index(r, 0).data().toString() == caption) return r;
      return -1;
    };
    crawl(window.get(), site.url("/"));
    // Three pages, none with a description; two share a title.
    QTRY_VERIFY(!window->refreshRunning() && issues->index(rowOf("Missing description"), 2).data().toString() == "3");
    const int row = rowOf("Missing description");
    QCOMPARE(issues->index(row, 1).data().toString(), QString("Warning"));
    QCOMPARE(issues->index(rowOf("Title is not unique"), 2).data().toString(), QString("1"));
    QCOMPARE(issues->index(0, 1).data().toString(), QString("Error"));

    QSignalSpy picked(issuesTab, &IssuesTab::issueSelected);
    child<QTreeView>(window.get(), "issuesView")->setCurrentIndex(issues->index(row, 0));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked[0][1].toString(), QString("Missing description"));
    // The statement selects the three pages from the project as it is.
    Database project;
    project.connect(window->workingFile(), true);
    QCOMPARE(project.query(picked[0][0].toString().toStdString()).rows.size(), std::size_t(3));
    project.disconnect();
    // Picking a rule narrows the URL table to its URLs (the two pages sharing a
    // title); opening it shows the table.
    auto* issuesView = child<QTreeView>(window.get(), "issuesView");
    issuesView->setCurrentIndex(issues->index(rowOf("Title is not unique"), 0));
    QTRY_COMPARE(child<QTreeView>(window.get(), "allUrlsView")->model()->rowCount(), 2);
    emit issuesView->activated(issuesView->currentIndex());
    QCOMPARE(tabs->currentWidget(), child<QWidget>(window.get(), "allUrlsTab"));

    // The charts: three 2xx fetches; a chart saved as a PNG image.
    tabs->setCurrentWidget(child<QWidget>(window.get(), "chartsTab"));
    auto* statusChart = child<QChartView>(window.get(), "statusClassesChart");
    auto* bars = qobject_cast<QBarSeries*>(statusChart->chart()->series().value(0));
    QVERIFY(bars != nullptr);
    QCOMPARE(bars->barSets().value(0)->at(0), 3.0);
    const std::string png = dir.file("status classes.png");
    window->setFileChooser(
        [&](const QString& dialog) { return dialog == "exportChartDialog" ? QString::fromStdString(png) : QString(); });
    QTest::mouseClick(child<QPushButton>(window.get(), "exportStatusClassesButton"), Qt::LeftButton);
    QImage written(QString::fromStdString(png), "PNG");
    QVERIFY(!written.isNull() && written.width() > 100 && written.height() > 100);
    // Pictures of both tabs for the manual, when asked for.
    if (const QByteArray shots = qgetenv("CRAWLSPECT_SCREENSHOT_DIR"); !shots.isEmpty()) {
      window->resize(1100, 700);
      QTest::qWait(50);
      tabs->grab().save(QString::fromUtf8(shots) + "/charts-tab.png");
      tabs->setCurrentWidget(issuesTab);
      QTest::qWait(50);
      tabs->grab().save(QString::fromUtf8(shots) + "/issues-tab.png");
    }

    // A new crawl shows nothing of the last one, even before its first refresh.
    child<QLineEdit>(window.get(), "startUrlEdit")->setText(QString::fromStdString(site.url("/slow")));
    auto* check = child<QToolButton>(window.get(), "checkButton");
    QTest::mouseClick(check, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(issues->index(rowOf("Missing description"), 2).data().toString(), QString("0"), 2000);
    bars = qobject_cast<QBarSeries*>(statusChart->chart()->series().value(0));
    QCOMPARE(bars->barSets().value(0)->sum(), 0.0);
    QTest::mouseClick(check, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(check->text(), QString("Check"), 5000);
    QVERIFY(messages.empty());
  }

  void aStartUrlThatCannotBeFetchedIsTold() {
    auto window = makeWindow();
    messages.clear();
    crawl(window.get(), "http://127.0.0.1:" + std::to_string(testsupport::refusedPort()) + "/");
    QTRY_COMPARE(messages.size(), size_t(1));
    QVERIFY2(messages[0].text.rfind("Start URL failed: connect: ", 0) == 0, messages[0].text.c_str());
    messages.clear();
  }

  void enterInAnEmptyFieldWarns() {
    auto window = makeWindow();
    auto* startUrl = child<QLineEdit>(window.get(), "startUrlEdit");
    auto* check = child<QToolButton>(window.get(), "checkButton");
    messages.clear();
    startUrl->setText("   ");
    QTest::keyClick(startUrl, Qt::Key_Return);
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].title, std::string("Warning"));
    QCOMPARE(messages[0].text, std::string("Please enter Start URL!"));
    QCOMPARE(check->text(), QString("Check"));

    // A time-out that is not a whole number starts no run either.
    messages.clear();
    startUrl->setText(QString::fromStdString(site.url("/")));
    auto* responseTimeout = child<QLineEdit>(window.get(), "responseTimeoutEdit");
    responseTimeout->setText("");
    const int hitsBefore = site.hits("/");
    QTest::keyClick(startUrl, Qt::Key_Return);
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].title, std::string("Crawlspect"));
    QCOMPARE(messages[0].text, std::string("'' is not a valid integer value"));
    QCOMPARE(check->text(), QString("Check"));
    QCOMPARE(site.hits("/"), hitsBefore);
    responseTimeout->setText("10000");
    messages.clear();
  }

  void optionsAreStoredAndComeBack() {
    {
      auto window = makeWindow();
      child<QLineEdit>(window.get(), "connectionTimeoutEdit")->setText("2500");
      child<QPlainTextEdit>(window.get(), "ignoreUrlsEdit")->setPlainText("http://a/\n\nhttp://b/");
      child<QSpinBox>(window.get(), "pageLimitSpin")->setValue(77);
      child<QRadioButton>(window.get(), "hostScopeRadio")->setChecked(true);
      child<QCheckBox>(window.get(), "removeAnchorsCheck")->setChecked(false);
    }
    const std::string ini = testsupport::readFile(dir.file("settings.ini"));
    QVERIFY2(ini.find("ConnectionTimeout=2500") != std::string::npos, ini.c_str());
    QVERIFY(ini.find("PageLimit=77") != std::string::npos);
    auto window = makeWindow();
    QCOMPARE(child<QLineEdit>(window.get(), "connectionTimeoutEdit")->text(), QString("2500"));
    QCOMPARE(child<QPlainTextEdit>(window.get(), "ignoreUrlsEdit")->toPlainText(), QString("http://a/\n\nhttp://b/"));
    QCOMPARE(child<QSpinBox>(window.get(), "pageLimitSpin")->value(), 77);
    QVERIFY(child<QRadioButton>(window.get(), "hostScopeRadio")->isChecked());
    QVERIFY(!child<QCheckBox>(window.get(), "removeAnchorsCheck")->isChecked());
    child<QRadioButton>(window.get(), "domainScopeRadio")->setChecked(true);
    child<QCheckBox>(window.get(), "removeAnchorsCheck")->setChecked(true);
  }

  void linkRulesAreAnOptionStandardByDefault() {
    {
      auto window = makeWindow();
      auto* rules = child<QComboBox>(window.get(), "linkRulesCombo");
      QCOMPARE(rules->currentText(), QString("Standard"));
      bool captioned = false;
      for (auto* label : window->findChildren<QLabel*>()) captioned |= label->text() == "Link rules";
      QVERIFY(captioned);
      rules->setCurrentText("Classic");
    }
    QVERIFY(testsupport::readFile(dir.file("settings.ini")).find("LinkRules=Classic") != std::string::npos);
    auto window = makeWindow();
    auto* rules = child<QComboBox>(window.get(), "linkRulesCombo");
    QCOMPARE(rules->currentText(), QString("Classic"));
    rules->setCurrentText("Standard");
  }

  void parallelRequestsAndRequestRateAreStoredOptions() {
    {
      auto window = makeWindow();
      auto* parallel = child<QSpinBox>(window.get(), "parallelRequestsSpin");
      auto* rate = child<QDoubleSpinBox>(window.get(), "maxRateSpin");
      QCOMPARE(parallel->value(), 1);
      QCOMPARE(rate->value(), 0.0);
      parallel->setValue(99);  // kept within 1..32
      rate->setValue(2.5);
      QStringList captions;
      for (auto* label : window->findChildren<QLabel*>()) captions << label->text();
      QVERIFY(captions.contains("Parallel requests"));
      QVERIFY(captions.contains("Max requests per second"));
    }
    const std::string ini = testsupport::readFile(dir.file("settings.ini"));
    QVERIFY(ini.find("ParallelRequests=32") != std::string::npos);
    QVERIFY(ini.find("MaxRequestsPerSecond=2.5") != std::string::npos);
    auto window = makeWindow();
    QCOMPARE(child<QSpinBox>(window.get(), "parallelRequestsSpin")->value(), 32);
    QCOMPARE(child<QDoubleSpinBox>(window.get(), "maxRateSpin")->value(), 2.5);
    child<QSpinBox>(window.get(), "parallelRequestsSpin")->setValue(1);
    child<QDoubleSpinBox>(window.get(), "maxRateSpin")->setValue(0);
  }

  // Report by default; each choice reaches the run's settings and is stored.
  void robotsTxtChoiceReachesTheRun() {
    auto window = makeWindow();
    auto* robots = child<QComboBox>(window.get(), "robotsTxtCombo");
    auto* panel = window->findChild<crawlspect::ui::OptionsPanel*>("optionsPanel");
    QVERIFY(panel);
    QCOMPARE(robots->currentText(), QString("Report"));
    const std::pair<const char*, crawlspect::RobotsMode> choices[] = {{"Obey", crawlspect::RobotsMode::Obey},
                                                                      {"Ignore", crawlspect::RobotsMode::Ignore},
                                                                      {"Report", crawlspect::RobotsMode::Report}};
    for (const auto& [caption, mode] : choices) {
      robots->setCurrentText(caption);
      crawlspect::CrawlSettings settings;
      QVERIFY(!panel->fillCrawlSettings(settings));
      QVERIFY(settings.robots == mode);
      QVERIFY(testsupport::readFile(dir.file("settings.ini")).find(std::string("RobotsTxt=") + caption) !=
              std::string::npos);
    }
  }

  // The page drips for five seconds, well within both time-outs: only the
  // field's limit can end its fetch, and the fetch error names that limit.
  void maxFetchTimeReachesTheRun() {
    auto window = makeWindow();
    auto* maxFetchTime = child<QLineEdit>(window.get(), "maxFetchTimeEdit");
    QCOMPARE(maxFetchTime->text(), QString("60000"));
    maxFetchTime->setText("700");
    crawl(window.get(), site.url("/slow"));
    QCOMPARE(window->fetcher().lastFetchError(),
             std::string("The fetch took longer than 700 ms; the rest was not read."));
    QVERIFY(testsupport::readFile(dir.file("settings.ini")).find("MaxFetchTime=700") != std::string::npos);

    // Not a whole number: no run, as with the time-outs.
    messages.clear();
    maxFetchTime->setText("");
    const int hitsBefore = site.hits("/slow");
    QTest::mouseClick(child<QToolButton>(window.get(), "checkButton"), Qt::LeftButton);
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages[0].text, std::string("'' is not a valid integer value"));
    QCOMPARE(site.hits("/slow"), hitsBefore);
    maxFetchTime->setText("60000");
    messages.clear();
  }

  void lookupMenuFromTheButtonAndFromFoundLinks() {
    auto window = makeWindow();
    auto* lookupMenu = child<QMenu>(window.get(), "lookupMenu");
    const auto actions = lookupMenu->actions();
    QVERIFY(actions.size() > 5);
    QCOMPARE(actions[0]->text(), QString("Check"));
    QVERIFY(actions[0]->font().bold());
    QCOMPARE(actions[1]->text(), QString("Copy URL"));
    child<QLineEdit>(window.get(), "startUrlEdit")->setText("http://start.example/page");
    emit lookupMenu->aboutToShow();
    actions[1]->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("http://start.example/page"));

    // From the Found Links list, "Check" takes the selected link into the field.
    crawl(window.get(), site.url("/"));
    auto* foundLinks = child<QTreeView>(window.get(), "foundLinksView");
    QTRY_VERIFY(foundLinks->model()->rowCount() > 0);
    foundLinks->setCurrentIndex(foundLinks->model()->index(0, 0));
    const QString link = foundLinks->model()->index(0, 0).data().toString();
    emit foundLinks->customContextMenuRequested(QPoint(1, 1));
    lookupMenu->hide();
    actions[1]->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), link);
  }

  // STOP while a page is on its way, then "Resume Crawl": the crawl ends as
  // one never stopped would.
  void stopAndResumeEqualsAWholeCrawl() {
    std::atomic<bool> held{false};
    testsupport::TestServer chain;
    chain.raw().Get(R"(/p([0-9]))", [&held](const httplib::Request& req, httplib::Response& res) {
      const int n = std::stoi(req.matches[1]);
      // Held until the client gives up (STOP cuts the transfer off).
      if (n == 3 && held) {
        for (int waited = 0; held && waited < 400; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      res.set_content("<title>P" + std::to_string(n) + "</title><h1>Page</h1><a href=/p" + std::to_string((n + 1) % 6) +
                          ">next</a> <a href=/p" + std::to_string((n + 2) % 6) + ">after</a>",
                      "text/html");
    });
    chain.start();

    auto whole = makeWindow();
    crawl(whole.get(), chain.url("/p0"));
    QVERIFY(!child<QAction>(whole.get(), "resumeCrawlAction")->isEnabled());
    const auto expected = testsupport::crawlTables(whole->database());
    QCOMPARE(expected.at("PAGES").size(), size_t(6));

    held = true;
    auto window = makeWindow();
    child<QLineEdit>(window.get(), "startUrlEdit")->setText(QString::fromStdString(chain.url("/p0")));
    auto* check = child<QToolButton>(window.get(), "checkButton");
    QTest::mouseClick(check, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(window.get(), "loadingStatus")->text(),
                              QString::fromStdString("Loading: " + chain.url("/p3")), 15000);
    QTest::mouseClick(check, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(check->text(), QString("Check"), 5000);
    held = false;
    QCOMPARE(window->database().query("SELECT STATE FROM RUN").text(0, 0), std::string("stopped"));
    auto* resume = child<QAction>(window.get(), "resumeCrawlAction");
    QVERIFY(resume->isEnabled());
    resume->trigger();
    QCOMPARE(check->text(), QString("STOP"));
    QTRY_COMPARE_WITH_TIMEOUT(check->text(), QString("Check"), 20000);
    QVERIFY(!resume->isEnabled());
    QCOMPARE(listOf(window.get(), "internalUrlsView")->rowCount(), 6);
    QVERIFY(testsupport::crawlTables(window->database()) == expected);
    QVERIFY(messages.empty());
  }

  void stopAndCloseDuringARun() {
    auto window = makeWindow();
    child<QLineEdit>(window.get(), "startUrlEdit")->setText(QString::fromStdString(site.url("/slow")));
    auto* check = child<QToolButton>(window.get(), "checkButton");
    // The start URL's first fetch (it takes five seconds here) runs off the
    // window's thread: the window stays live, and STOP cuts the fetch off.
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(check->text(), QString("STOP"));
    QTest::qWait(300);
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(check->text(), QString("Stopping..."));
    QVERIFY(!check->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(check->text(), QString("Check"), 2000);

    // Closing while a page is being fetched: stopped, joined, working file gone.
    QTest::mouseClick(check, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(window.get(), "loadingStatus")->text().startsWith("Loading: "), 15000);
    // The run's pace beside it: the requests under way and pages per second.
    QVERIFY(QRegularExpression("^[0-9]+ in flight, [0-9]+\\.[0-9] pages/s$")
                .match(child<QLabel>(window.get(), "paceStatus")->text())
                .hasMatch());
    const std::string working = window->workingFile();
    QVERIFY(std::filesystem::exists(working));
    window->close();
    QVERIFY(!window->crawlRun().active());
    QVERIFY(!std::filesystem::exists(working));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
