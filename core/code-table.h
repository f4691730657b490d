// Lookups in the constant tables that name languages, platforms and render modes: rows with a `code`
// and an `id`, ended by a row whose code is null. Each lookup walks from the first row and the first
// match wins; one that finds nothing gives the ending row, whose fields are the table's answers for
// "not known".
#ifndef CORE_CODE_TABLE_H
#define CORE_CODE_TABLE_H

#include "core/str.h"

namespace Common {

// A row of a table whose entries have one code and one description.
template <typename Id> struct CodeRow {
	const char *code;
	const char *description;
	Id id;
};

// The first row that matches(row) accepts, else the ending row.
template <typename Row, typename Match> const Row &findTableRow(const Row *table, Match matches) {
	while (table->code && !matches(*table))
		++table;
	return *table;
}

// The row of the id, else the ending row.
template <typename Row, typename Id> const Row &findTableRowById(const Row *table, Id id) {
	return findTableRow(table, [id](const Row &row) { return row.id == id; });
}

// The row whose code equals the text, ignoring case, else the ending row (so also for the empty text).
template <typename Row> const Row &findTableRowByCode(const Row *table, const String &text) {
	return findTableRow(table, [&text](const Row &row) { return text.equalsIgnoreCase(row.code); });
}

} // End of namespace Common

#endif
