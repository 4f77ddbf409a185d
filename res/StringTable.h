#pragma once
// The string table: status-bar prompts and tooltips ("prompt\ntooltip"), titles and the
// document string, by resource id.

#include <QString>

// The text of string `id`; empty when there is none.
QString LoadString(int id);
