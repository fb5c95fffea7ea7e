// What the writers of the first application's documents share: placing objects and fields,
// saving a document, and the documents beyond the form CUSTOMERS (the report of the orders by
// customer and the form of their graph).
#pragma once
#include <cstdint>
#include <string>

#include "layoutrt/layoutrt.h"

struct FormField;
struct TableLink;

namespace examples {

// Sets `error` to `what`; false.
bool Fail(std::string& error, const std::string& what);
// A new object of the class named, inserted in `parent` under `name`; null when it cannot be made.
UIObject* Add(UIObject* parent, const char* cls, const char* name);
// A field of `parent` (a page or a band) bound to the link's field `number` of type `type` (or to
// a summary of it), shown as an edit region at `left`, `top` and `width` twips, 360 high; null
// when it cannot be made.
FormField* Field(UIObject* parent, const char* name, TableLink* link, std::uint16_t number, std::uint16_t type,
                 std::int32_t left, std::int32_t top, std::int32_t width, std::uint32_t summary = 0);
// Compiles a document's methods, then saves it under `path` (no extension).
bool Save(UIManager* d, const std::string& path, std::string& error);

// The report ORDREPORT: the orders by customer, each customer's total and the grand total, its
// pages numbered.
bool WriteOrdersReport(HWND desktop, const std::string& folder, std::string& error);
// The form ORDGRAPH: a bar chart of the order amounts of each customer.
bool WriteOrdersGraph(HWND desktop, const std::string& folder, std::string& error);

}  // namespace examples
