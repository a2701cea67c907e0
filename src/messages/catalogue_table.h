// The compiled-in message table, generated at build time from catalogue.tsv.
// Only the lookups and the tests read it directly.
#pragma once

#include <cstddef>
#include <span>

struct CatalogueRow {
  const char* key;       // the Japanese text exactly as the code writes it, UTF-8
  const char* japanese;  // shown in language 0: the key, with %I64d written %lld
  const char* english;   // shown in language 1, with %I64d written %lld
};

// Sorted by key bytes (strcmp order); keys are unique.
extern const CatalogueRow kCatalogueRows[];
extern const size_t kCatalogueRowCount;
// Bytes of the longest shown text, without its NUL.
extern const size_t kCatalogueLongestText;

inline std::span<const CatalogueRow> CatalogueRows() { return {kCatalogueRows, kCatalogueRowCount}; }

// The row of a key, or nullptr when the catalogue lacks it.
const CatalogueRow* FindCatalogueRow(const char* key);
