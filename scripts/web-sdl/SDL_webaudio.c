/* kestrin's audio driver "web" for classic SDL 1.2 in a browser. There is no
   audio thread: the open answers 1, which SDL_OpenAudio takes as "playing
   without one", and the page's Web Audio graph pulls the program's callback
   itself, a buffer of spec.samples frames at a time, at the rate asked for
   (22050 Hz for the game) where the browser can, else at the browser's own,
   which the program is told. The callback runs when the program has yielded
   (SDL_Delay, a frame's wait), never inside its own code. Browsers start a
   page's sound only after a key or a click on it: until then the graph is
   suspended and nothing is pulled. */
#include "SDL_config.h"

#if SDL_AUDIO_DRIVER_WEB

#include <emscripten.h>

#include "SDL_audio.h"
#include "../SDL_audiomem.h"
#include "../SDL_audio_c.h"
#include "../SDL_sysaudio.h"

#define WEBAUD_DRIVER_NAME "web"

#define _THIS SDL_AudioDevice *this

struct SDL_PrivateAudioData {
	Uint8 *mixbuf;
	Uint32 mixlen;
};

extern SDL_AudioDevice *current_audio;

/* The page's side: an AudioContext at the rate asked for, a processor of
   `frames` frames a buffer, and the resume on the first gesture. Gives the
   rate the context runs at, 0 without Web Audio. */
EM_JS(int, webaud_open, (int rate, int frames, int channels), {
	var Context = typeof AudioContext !== "undefined" ? AudioContext :
	              typeof webkitAudioContext !== "undefined" ? webkitAudioContext : null;
	if (!Context) return 0;
	var ctx;
	try { ctx = new Context({ sampleRate: rate }); } catch (e) { ctx = null; }
	if (!ctx) {
		try { ctx = new Context(); } catch (e) { return 0; }
	}
	var node = ctx.createScriptProcessor(frames, 0, channels);
	node.onaudioprocess = function(e) {
		var out = e.outputBuffer;
		var n = out.length;
		var at = Module["_WEBAUD_Mix"]() >> 1;
		for (var c = 0; c < channels; c++) {
			var data = out.getChannelData(c);
			if (!at) { data.fill(0); continue; }
			for (var i = 0; i < n; i++) data[i] = HEAP16[at + i * channels + c] / 32768;
		}
	};
	node.connect(ctx.destination);
	var audio = Module["kestrinAudio"] = { ctx: ctx, node: node, resume: null };
	if (ctx.state === "suspended") {
		audio.resume = function() {
			ctx.resume();
			["keydown", "mousedown", "pointerdown", "touchstart"].forEach(function(type) {
				window.removeEventListener(type, audio.resume, true);
			});
		};
		["keydown", "mousedown", "pointerdown", "touchstart"].forEach(function(type) {
			window.addEventListener(type, audio.resume, true);
		});
	}
	return ctx.sampleRate;
});

EM_JS(void, webaud_close, (void), {
	var audio = Module["kestrinAudio"];
	if (!audio) return;
	audio.node.onaudioprocess = null;
	audio.node.disconnect();
	if (audio.resume) audio.resume();
	audio.ctx.close();
	Module["kestrinAudio"] = null;
});

EM_JS(int, webaud_available, (void), {
	return typeof AudioContext !== "undefined" || typeof webkitAudioContext !== "undefined" ? 1 : 0;
});

/* One buffer of the program's sound, for the page: what the callback
   mixed, or silence while SDL pauses; null with no device open. */
EMSCRIPTEN_KEEPALIVE Uint8 *WEBAUD_Mix(void)
{
	SDL_AudioDevice *audio = current_audio;
	if (!audio || !audio->hidden || !audio->hidden->mixbuf) return NULL;
	SDL_memset(audio->hidden->mixbuf, audio->spec.silence, audio->hidden->mixlen);
	if (audio->enabled && !audio->paused)
		audio->spec.callback(audio->spec.userdata, audio->hidden->mixbuf, audio->hidden->mixlen);
	return audio->hidden->mixbuf;
}

static int WEBAUD_Available(void)
{
	return webaud_available();
}

static void WEBAUD_DeleteDevice(SDL_AudioDevice *device)
{
	SDL_free(device->hidden);
	SDL_free(device);
}

static void WEBAUD_CloseAudio(_THIS)
{
	webaud_close();
	if (this->hidden->mixbuf) {
		SDL_FreeAudioMem(this->hidden->mixbuf);
		this->hidden->mixbuf = NULL;
	}
}

static int WEBAUD_OpenAudio(_THIS, SDL_AudioSpec *spec)
{
	/* Web Audio's processors take buffers of 256 to 16384 frames, in
	   powers of two. */
	Uint16 frames = 256;
	int rate;
	while (frames < spec->samples && frames < 16384) frames *= 2;
	spec->samples = frames;
	spec->format = AUDIO_S16SYS;
	if (spec->channels > 2) spec->channels = 2;
	rate = webaud_open(spec->freq, frames, spec->channels);
	if (rate <= 0) {
		SDL_SetError("No Web Audio in this browser");
		return -1;
	}
	spec->freq = rate;
	SDL_CalculateAudioSpec(spec);
	this->hidden->mixlen = spec->size;
	this->hidden->mixbuf = (Uint8 *)SDL_AllocAudioMem(spec->size);
	if (!this->hidden->mixbuf) {
		webaud_close();
		SDL_OutOfMemory();
		return -1;
	}
	SDL_memset(this->hidden->mixbuf, spec->silence, spec->size);
	/* No thread: the page pulls. */
	return 1;
}

static SDL_AudioDevice *WEBAUD_CreateDevice(int devindex)
{
	SDL_AudioDevice *this = (SDL_AudioDevice *)SDL_malloc(sizeof(SDL_AudioDevice));
	if (this) {
		SDL_memset(this, 0, sizeof *this);
		this->hidden = (struct SDL_PrivateAudioData *)SDL_malloc(sizeof *this->hidden);
	}
	if (!this || !this->hidden) {
		SDL_OutOfMemory();
		SDL_free(this);
		return NULL;
	}
	SDL_memset(this->hidden, 0, sizeof *this->hidden);
	this->OpenAudio = WEBAUD_OpenAudio;
	this->CloseAudio = WEBAUD_CloseAudio;
	this->free = WEBAUD_DeleteDevice;
	return this;
}

AudioBootStrap WEBAUD_bootstrap = {
	WEBAUD_DRIVER_NAME, "kestrin's Web Audio driver",
	WEBAUD_Available, WEBAUD_CreateDevice
};

#endif /* SDL_AUDIO_DRIVER_WEB */
