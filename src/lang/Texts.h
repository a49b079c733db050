#pragma once
#include "lang/LangTable.h"

#include <QString>
#include <vector>

// Every text id the program uses with its built-in English default. The list
// lives in Texts.inc, which is also what English.lang is written from.
namespace texts {

struct Text {
    int id;
    const char *english;
};

#define TORVANE_TEXT(name, id, english) inline constexpr Text name{id, english};
#include "lang/Texts.inc"
#undef TORVANE_TEXT

// The table of every text, in id order of Texts.inc.
const std::vector<Text> &all();

} // namespace texts

// Looks a text up in the language table with its built-in default.
inline QString langText(const texts::Text &text) { return lang::getLangStr(text.id, QString::fromUtf8(text.english)); }
