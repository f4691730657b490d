// The application's in-game main menu, offered to the engine framework, which cannot name it.
#ifndef APP_ENGINE_MENU_H
#define APP_ENGINE_MENU_H

// Makes MainMenuDialog the menu that Engine::openMainMenuDialog runs; stays installed for the rest of
// the process.
void installEngineMainMenu();

#endif
