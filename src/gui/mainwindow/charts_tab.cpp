#include "gui/mainwindow/charts_tab.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "core/results/chart_data.h"
#include "gui/qt_desktop.h"
#include "gui/widget_names.h"

namespace crawlspect::ui {

namespace {

struct ChartSpec {
  const char* title;
  const char* viewName;
  const char* buttonName;
  const char* fileName;
  const char* axisTitle;
  const char* categoryTitle;
};

const ChartSpec kCharts[ChartsTab::kChartCount] = {
    {"Status classes", "statusClassesChart", "exportStatusClassesButton", "status-classes.png", "Fetches", ""},
    {"Response times", "responseTimesChart", "exportResponseTimesButton", "response-times.png", "Fetches", "Seconds"},
    {"Indexability", "indexabilityChart", "exportIndexabilityChartButton", "indexability.png", "Pages", ""},
    {"Crawl depth (clicks from the start URL)", "depthChart", "exportDepthChartButton", "crawl-depth.png", "Pages",
     "Clicks"},
};

void showBars(QChart* chart, const std::vector<ChartBar>& bars, const ChartSpec& spec) {
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
  auto* set = new QBarSet(spec.axisTitle);
  QStringList labels;
  std::size_t highest = 0;
  for (const ChartBar& bar : bars) {
    *set << static_cast<qreal>(bar.count);
    labels << QString::fromStdString(bar.label);
    highest = std::max(highest, bar.count);
  }
  auto* series = new QBarSeries;
  series->append(set);
  series->setLabelsVisible(true);
  series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
  chart->addSeries(series);
  auto* categories = new QBarCategoryAxis;
  categories->append(labels);
  categories->setTitleText(spec.categoryTitle);
  chart->addAxis(categories, Qt::AlignBottom);
  series->attachAxis(categories);
  auto* values = new QValueAxis;
  // Whole numbers, with room above the highest bar for its label.
  values->setLabelFormat("%d");
  values->setRange(0, static_cast<qreal>(std::max<std::size_t>(highest + highest / 8 + 1, 4)));
  values->applyNiceNumbers();
  values->setTitleText(spec.axisTitle);
  chart->addAxis(values, Qt::AlignLeft);
  series->attachAxis(values);
}

}  // namespace

ChartsTab::ChartsTab(QtDesktop& desktop, QWidget* parent) : QWidget(parent), m_desktop(desktop) {
  setObjectName("chartsTab");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  for (std::size_t i = 0; i < kChartCount; ++i) {
    const ChartSpec& spec = kCharts[i];
    auto* chart = new QChart;
    chart->setTitle(spec.title);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = named(new QChartView(chart, this), spec.viewName);
    view->setRenderHint(QPainter::Antialiasing);
    // Small enough that the four charts never raise the window's least size.
    view->setMinimumSize(160, 90);
    m_views[i] = view;
    auto* exportButton = named(new QPushButton("Export PNG...", this), spec.buttonName);
    connect(exportButton, &QPushButton::clicked, this, [this, i] { exportPng(static_cast<Chart>(i)); });
    auto* buttonLine = new QHBoxLayout;
    buttonLine->addStretch(1);
    buttonLine->addWidget(exportButton);
    auto* cell = new QVBoxLayout;
    cell->addWidget(view, 1);
    cell->addLayout(buttonLine);
    grid->addLayout(cell, static_cast<int>(i / 2), static_cast<int>(i % 2));
  }
  setCharts(ChartData{});
}

void ChartsTab::setCharts(const ChartData& data) {
  const std::vector<ChartBar>* bars[kChartCount] = {&data.statusClasses, &data.responseTimes, &data.indexability,
                                                    &data.depths};
  for (std::size_t i = 0; i < kChartCount; ++i) showBars(m_views[i]->chart(), *bars[i], kCharts[i]);
}

bool ChartsTab::savePng(Chart chart, const QString& path) const { return chartView(chart)->grab().save(path, "PNG"); }

void ChartsTab::exportPng(Chart chart) {
  if (!m_choosePng) return;
  const QString path = m_choosePng(QString(kCharts[static_cast<std::size_t>(chart)].fileName));
  if (path.isEmpty()) return;
  if (!savePng(chart, path))
    m_desktop.showMessage("Crawlspect", "Could not write the image to " + path.toStdString() + ".", MessageIcon::Error);
}

}  // namespace crawlspect::ui
