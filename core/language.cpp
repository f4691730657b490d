/*
 * Maps languages between their enum ids, short codes and GUI descriptions through one static
 * table. The three functions are thin lookups that search it by code or by id and return one field
 * of the row found.
 */
#include "core/language.h"

namespace Common {

// The closing row doubles as the answer to a failed lookup, so its null texts and kLangUnknown are
// what callers then get. It must stay last.
const LanguageDescription g_languages[] = {
    {"zh-cn", "Chinese (China)", kLangChineseChina},
    {"zh", "Chinese (Taiwan)", kLangChineseTaiwan},
    {"cz", "Czech", kLangCzech},
    {"nl", "Dutch", kLangDutch},
    {"en", "English", kLangEnglish},
    {"gb", "English (GB)", kLangEnglishGB},
    {"us", "English (US)", kLangEnglishUS},
    {"fr", "French", kLangFrench},
    {"de", "German", kLangGerman},
    {"gr", "Greek", kLangGreek},
    {"hb", "Hebrew", kLangHebrew},
    {"hu", "Hungarian", kLangHungarian},
    {"it", "Italian", kLangItalian},
    {"jp", "Japanese", kLangJapanese},
    {"kr", "Korean", kLangKorean},
    {"nb", "Norwegian Bokm\xE5l", kLangNorwegianBokmal}, // ISO 8859-1 a with ring
    {"pl", "Polish", kLangPolish},
    {"br", "Portuguese", kLangPortuguese},
    {"ru", "Russian", kLangRussian},
    {"es", "Spanish", kLangSpanish},
    {"se", "Swedish", kLangSwedish},
    {nullptr, nullptr, kLangUnknown}};

Language parseLanguage(const String &str) {
	return findTableRowByCode(g_languages, str).id;
}

const char *getLanguageCode(Language id) {
	return findTableRowById(g_languages, id).code;
}

const char *getLanguageDescription(Language id) {
	return findTableRowById(g_languages, id).description;
}

} // End of namespace Common
