// The engines' graphics set-up through the backend's transaction, and the start-up error box.
#include "host/engine-graphics.h"

#include "core/system.h"
#include "core/textconsole.h"
#include "files/config-manager.h"
#include "gui/message.h"

namespace {

// Shows a message box with the text and the single button "OK", modally.
void showMessage(const Common::String &text) {
	GUI::MessageDialog dialog(text, "OK");
	dialog.runModal();
}

} // End of anonymous namespace

void initCommonGFX(bool defaultTo1xScaler) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const Common::ConfigManager::Domain *transient = conf.getDomain(Common::ConfigManager::kTransientDomain);
	const Common::ConfigManager::Domain *game = conf.getActiveDomain();

	// A mode named on the command line always counts; the game's own counts unless it asks for the
	// default.
	bool useDefaultMode = !transient->contains("gfx_mode");
	if (useDefaultMode && game && game->contains("gfx_mode")) {
		const Common::String &mode = game->get("gfx_mode");
		useDefaultMode = mode.equalsIgnoreCase("normal") || mode.equalsIgnoreCase("default");
	}

	if (useDefaultMode && defaultTo1xScaler) {
		g_system->setGraphicsMode("1x");
	} else {
		const Common::String &mode = conf.get("gfx_mode");
		if (conf.hasKey("gfx_mode") || !mode.empty())
			g_system->setGraphicsMode(mode.c_str());
	}

	// Settings of the application domain alone were applied when the backend started.
	if (game && game->contains("aspect_ratio"))
		g_system->setFeatureState(OSystem::kFeatureAspectRatioCorrection, conf.getBool("aspect_ratio"));
	if (game && game->contains("fullscreen"))
		g_system->setFeatureState(OSystem::kFeatureFullscreenMode, conf.getBool("fullscreen"));
}

void initGraphics(int width, int height, bool defaultTo1xScaler, const Graphics::PixelFormat *format) {
	// The screen is palettized only, whatever format the engine asked for.
	(void)format;

	g_system->beginGFXTransaction();
	initCommonGFX(defaultTo1xScaler);
	g_system->initSize((uint)width, (uint)height);
	const int failed = g_system->endGFXTransaction();
	if (!failed)
		return;

	if (failed & OSystem::kTransactionSizeChangeFailed) {
		const Common::String text =
		    "Could not switch to resolution: '" + Common::String::printf("%dx%d", width, height) + "'.";
		GUIErrorMessage(text);
		error("%s", text.c_str());
	}

	if (failed & OSystem::kTransactionModeSwitchFailed)
		showMessage("Could not switch to video mode: '" + Common::ConfigManager::instance().get("gfx_mode") +
		            "'.");
	if (failed & OSystem::kTransactionAspectRatioFailed)
		showMessage("Could not apply aspect ratio setting.");
	if (failed & OSystem::kTransactionFullscreenFailed)
		showMessage("Could not apply fullscreen setting.");
}

void initGraphics(int width, int height, bool defaultTo1xScaler) {
	const Graphics::PixelFormat format = Graphics::PixelFormat::createFormatCLUT8();
	initGraphics(width, height, defaultTo1xScaler, &format);
}

void initGraphics(int width, int height, bool defaultTo1xScaler,
                  const Common::List<Graphics::PixelFormat> &formatList) {
	const Graphics::PixelFormat format = findCompatibleFormat(g_system->getSupportedFormats(), formatList);
	initGraphics(width, height, defaultTo1xScaler, &format);
}

Graphics::PixelFormat findCompatibleFormat(Common::List<Graphics::PixelFormat> backend,
                                           Common::List<Graphics::PixelFormat> frontend) {
	(void)backend;
	(void)frontend;
	return Graphics::PixelFormat::createFormatCLUT8();
}

void GUIErrorMessage(const Common::String &msg) {
	g_system->setWindowCaption("Error");
	g_system->beginGFXTransaction();
	initCommonGFX(false);
	g_system->initSize(320, 200);
	if (g_system->endGFXTransaction() == OSystem::kTransactionSuccess)
		showMessage(msg);
	else
		error("%s", msg.c_str());
}
