#pragma once
// The "Charts" tab: four bar charts of the crawl, each with a button that
// saves it as a PNG image: the status classes of the fetches, their response
// times, the pages by indexability and by crawl depth.
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QChart;
class QChartView;

namespace crawlspect {
struct ChartData;
struct ChartBar;
}  // namespace crawlspect

namespace crawlspect::ui {

class QtDesktop;

class ChartsTab : public QWidget {
  Q_OBJECT
 public:
  enum class Chart { StatusClasses, ResponseTimes, Indexability, Depths };
  static constexpr std::size_t kChartCount = 4;
  // Given the name the dialog offers first, the file chosen, or "" for a cancel.
  using PngChooser = std::function<QString(const QString& suggestedName)>;

  explicit ChartsTab(QtDesktop& desktop, QWidget* parent = nullptr);
  // The bars of a refresh; a chart without bars shows none.
  void setCharts(const ChartData& data);
  void setPngChooser(PngChooser chooser) { m_choosePng = std::move(chooser); }
  QChartView* chartView(Chart chart) const { return m_views[static_cast<std::size_t>(chart)]; }
  // Writes the chart as it is shown; false when the file cannot be written.
  bool savePng(Chart chart, const QString& path) const;

 private:
  void exportPng(Chart chart);

  QtDesktop& m_desktop;
  PngChooser m_choosePng;
  std::array<QChartView*, kChartCount> m_views{};
};

}  // namespace crawlspect::ui
