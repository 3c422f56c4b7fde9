// A CSV file read as a spreadsheet reads it: quoted cells with their doubled
// quotes, commas and line breaks, each row by its header's names.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

using CsvRow = std::map<std::string, std::string>;

inline std::vector<std::vector<std::string>> csv_cells(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') cell += text[++i];
    else if (c == '"') quoted = !quoted;
    else if (!quoted && c == ',') rows.back().push_back(std::exchange(cell, {}));
    else if (!quoted && c == '\n') {
      rows.back().push_back(std::exchange(cell, {}));
      rows.emplace_back();
    } else cell += c;
  }
  if (!cell.empty() || !rows.back().empty()) rows.back().push_back(cell);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The rows after the header, each cell under its column's name; a row of
// another length than the header is kept with the cells it has.
inline std::vector<CsvRow> csv_rows(const std::string& text) {
  const auto cells = csv_cells(text);
  std::vector<CsvRow> rows;
  for (size_t r = 1; r < cells.size(); ++r) {
    CsvRow row;
    for (size_t c = 0; c < cells[r].size() && c < cells[0].size(); ++c) row[cells[0][c]] = cells[r][c];
    rows.push_back(std::move(row));
  }
  return rows;
}
