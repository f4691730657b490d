// The game languages that detection tables, game descriptors, the command line and the "language" key
// of the configuration name: each with a short code and a description for the GUI.
#ifndef CORE_LANGUAGE_H
#define CORE_LANGUAGE_H

#include "core/code-table.h"

namespace Common {

// The values are fixed: plug-ins and configuration files carry them.
enum Language : int {
	kLangChineseChina = 0,
	kLangChineseTaiwan = 1,
	kLangCzech = 2,
	kLangDutch = 3,
	kLangEnglish = 4,
	kLangEnglishGB = 5,
	kLangEnglishUS = 6,
	kLangFrench = 7,
	kLangGerman = 8,
	kLangGreek = 9,
	kLangHebrew = 10,
	kLangHungarian = 11,
	kLangItalian = 12,
	kLangJapanese = 13,
	kLangKorean = 14,
	kLangNorwegianBokmal = 15,
	kLangPolish = 16,
	kLangPortuguese = 17,
	kLangRussian = 18,
	kLangSpanish = 19,
	kLangSwedish = 20,

	kLangUnknown = -1 // not given, or not in the table
};

typedef CodeRow<Language> LanguageDescription;

// One row per language, ended by a row with null code and description and the id kLangUnknown.
extern const LanguageDescription g_languages[];

// The language of the code, ignoring case; kLangUnknown for the empty text or an unknown code.
Language parseLanguage(const String &str);
// The code of the language; null when it has no row.
const char *getLanguageCode(Language id);
// The description of the language; null when it has no row.
const char *getLanguageDescription(Language id);

} // End of namespace Common

#endif
