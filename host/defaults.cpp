// The registered defaults of the general configuration keys: the value of every key that the host, its
// GUI and the engines read when no domain holds it. Never written to the configuration file.
#include "files/config-manager.h"
#include "host/commandline.h"

namespace Base {

void registerDefaults() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();

	// Graphics
	conf.registerDefault("fullscreen", false);
	conf.registerDefault("aspect_ratio", false);
	conf.registerDefault("gfx_mode", "normal");
	conf.registerDefault("render_mode", "default");
	conf.registerDefault("desired_screen_aspect_ratio", "auto");

	// Sound and music
	conf.registerDefault("music_volume", 192);
	conf.registerDefault("sfx_volume", 192);
	conf.registerDefault("speech_volume", 192);
	conf.registerDefault("music_mute", false);
	conf.registerDefault("sfx_mute", false);
	conf.registerDefault("speech_mute", false);
	conf.registerDefault("mute", false);
	conf.registerDefault("multi_midi", false);
	conf.registerDefault("native_mt32", false);
	conf.registerDefault("enable_gs", false);
	conf.registerDefault("midi_gain", 100);
	conf.registerDefault("cdrom", 0);

	// Game
	conf.registerDefault("path", "");
	conf.registerDefault("platform", 0);
	conf.registerDefault("language", "en");
	conf.registerDefault("subtitles", false);
	conf.registerDefault("boot_param", 0);
	conf.registerDefault("dump_scripts", false);
	conf.registerDefault("save_slot", -1);
	conf.registerDefault("autosave_period", 300);
	conf.registerDefault("object_labels", true);
	conf.registerDefault("talkspeed", 60);
	conf.registerDefault("demo_mode", false);
	conf.registerDefault("tempo", 0);
	conf.registerDefault("dmusic_tempo", 10);
	conf.registerDefault("alt_intro", false);

	// Input and the host
	conf.registerDefault("joystick_num", -1);
	conf.registerDefault("confirm_exit", false);
	conf.registerDefault("disable_sdl_parachute", false);

	// Event recording
	conf.registerDefault("record_mode", "none");
	conf.registerDefault("record_file_name", "record.bin");
	conf.registerDefault("record_temp_file_name", "record.tmp");
	conf.registerDefault("record_time_file_name", "record.time");
}

} // End of namespace Base
