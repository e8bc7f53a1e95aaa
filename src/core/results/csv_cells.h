#pragma once
// How CSV cells are written (the rule itself is in csv_export.h). FormulaSafe,
// every export's default: a cell a spreadsheet would run as a formula gets a
// leading apostrophe, so it shows as the text it is. Raw: every cell exactly
// as stored, for programs that read the file.

namespace crawlspect {

enum class CsvCells { FormulaSafe, Raw };

}  // namespace crawlspect
