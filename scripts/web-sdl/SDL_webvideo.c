/* kestrin's video driver "web" for classic SDL 1.2 in a browser: the dummy
   driver's screen in memory, in whatever depth the program asks for, and an
   update that copies the changed rectangles onto the page's <canvas>
   (Module.canvas). The program's pixels stay as SDL made them (RGB565 for
   16 bits); only the copy shown is widened to the canvas's RGBA. Keys come
   from the page's key events and the mouse from the canvas's, queued in JS
   and handed to SDL by PumpEvents, the mouse in the picture's pixels
   whatever size the page shows the canvas at. The page's own pointer is
   hidden over the canvas, as a window's: the program draws its own. There is
   no window manager and no hardware surface. */
#include "SDL_config.h"

#if SDL_VIDEO_DRIVER_WEB

#include <emscripten.h>

#include "SDL_video.h"
#include "SDL_mouse.h"
#include "../SDL_sysvideo.h"
#include "../SDL_pixels_c.h"
#include "../../events/SDL_sysevents.h"
#include "../../events/SDL_events_c.h"

#define WEBVID_DRIVER_NAME "web"

#define _THIS SDL_VideoDevice *this

/* Any cursor the program sets shows as none over the canvas. */
struct WMcursor {
	int unused;
};

struct SDL_PrivateVideoData {
	int w, h;
	void *buffer;  /* the screen as the program draws it */
	Uint32 *rgba;  /* the canvas's copy, RGBA bytes in memory order */
};

/* The page's side. Key events are queued packed as 1 | down << 1 | sym << 2 |
   unicode << 11 (0: none). The table turns the page's key names into SDL's
   key codes; letters follow the layout, as X's do. */
EM_JS(int, webvid_available, (void), {
	return typeof document !== "undefined" && Module["canvas"] && Module["canvas"].getContext ? 1 : 0;
});

EM_JS(void, webvid_listen, (void), {
	if (Module["kestrinKeys"]) return;
	var named = {
		"Backspace": 8, "Tab": 9, "Enter": 13, "Pause": 19, "Escape": 27, "Space": 32,
		"Quote": 39, "Comma": 44, "Minus": 45, "Period": 46, "Slash": 47, "Semicolon": 59,
		"Equal": 61, "BracketLeft": 91, "Backslash": 92, "BracketRight": 93, "Backquote": 96,
		"Delete": 127, "NumpadDecimal": 266, "NumpadDivide": 267, "NumpadMultiply": 268,
		"NumpadSubtract": 269, "NumpadAdd": 270, "NumpadEnter": 271, "NumpadEqual": 272,
		"ArrowUp": 273, "ArrowDown": 274, "ArrowRight": 275, "ArrowLeft": 276, "Insert": 277,
		"Home": 278, "End": 279, "PageUp": 280, "PageDown": 281, "NumLock": 300, "CapsLock": 301,
		"ScrollLock": 302, "ShiftRight": 303, "ShiftLeft": 304, "ControlRight": 305,
		"ControlLeft": 306, "AltRight": 307, "AltLeft": 308, "MetaRight": 309, "MetaLeft": 310
	};
	var i;
	for (i = 0; i <= 9; i++) { named["Digit" + i] = 48 + i; named["Numpad" + i] = 256 + i; }
	for (i = 1; i <= 15; i++) named["F" + i] = 281 + i;
	for (i = 0; i < 26; i++) named["Key" + String.fromCharCode(65 + i)] = 97 + i;
	var keys = Module["kestrinKeys"] = { queue: [], held: {} };
	function sym(e) {
		if (e.key && e.key.length === 1) {
			var c = e.key.toLowerCase().charCodeAt(0);
			if (c >= 97 && c <= 122) return c;
		}
		return named[e.code] || 0;
	}
	function unicode(e) {
		if (e.key && e.key.length === 1) return e.key.charCodeAt(0) & 0xFFFF;
		return { "Enter": 13, "NumpadEnter": 13, "Backspace": 8, "Escape": 27, "Tab": 9 }[e.code] || 0;
	}
	function queue(code, down, uni) {
		keys.queue.push(1 | (down ? 2 : 0) | (code << 2) | (uni << 11));
	}
	keys.down = function(e) {
		var code = sym(e);
		if (!code) return;
		/* The browser's own shortcuts and function keys stay the browser's. */
		if (!e.ctrlKey && !e.metaKey && !(code >= 282 && code <= 296)) e.preventDefault();
		/* SDL repeats keys itself where it is asked to. */
		if (keys.held[code]) return;
		keys.held[code] = e.code || 1;
		queue(code, true, unicode(e));
	};
	keys.up = function(e) {
		var code = sym(e);
		/* A letter let go under another case or layout: found by its place. */
		if (!keys.held[code]) {
			for (var held in keys.held) if (keys.held[held] === e.code) code = +held;
		}
		if (!code || !keys.held[code]) return;
		delete keys.held[code];
		queue(code, false, 0);
	};
	/* Keys held while the page loses the focus are never let go there. */
	keys.blur = function() {
		for (var held in keys.held) queue(+held, false, 0);
		keys.held = {};
	};
	window.addEventListener("keydown", keys.down, true);
	window.addEventListener("keyup", keys.up, true);
	window.addEventListener("blur", keys.blur);
	/* The mouse, packed as 1 | kind << 1 (0 move, 1 press, 2 release) |
	   SDL's button << 3 | x << 6 | y << 18, in the canvas's pixels. */
	var canvas = Module["canvas"];
	keys.mouse = [];
	function mouse(kind, e) {
		var r = canvas.getBoundingClientRect();
		if (r.width <= 0 || r.height <= 0) return;
		var x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
		var y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
		x = Math.max(0, Math.min(canvas.width - 1, x));
		y = Math.max(0, Math.min(canvas.height - 1, y));
		/* The page's buttons 0 1 2 are SDL's left, middle and right. */
		var button = kind ? (e.button === 1 ? 2 : e.button === 2 ? 3 : e.button === 0 ? 1 : 0) : 0;
		if (kind && !button) return;
		keys.mouse.push(1 | (kind << 1) | (button << 3) | (x << 6) | (y << 18));
	}
	keys.move = function(e) { mouse(0, e); };
	keys.press = function(e) { mouse(1, e); };
	keys.release = function(e) { mouse(2, e); };
	/* The right button fires; the page's menu would cover the game. */
	keys.menu = function(e) { e.preventDefault(); };
	canvas.addEventListener("mousemove", keys.move);
	canvas.addEventListener("mousedown", keys.press);
	/* A button let go off the canvas is let go all the same. */
	window.addEventListener("mouseup", keys.release);
	canvas.addEventListener("contextmenu", keys.menu);
});

EM_JS(int, webvid_next_mouse, (void), {
	var keys = Module["kestrinKeys"];
	return keys && keys.mouse.length ? keys.mouse.shift() : 0;
});

EM_JS(void, webvid_hide_pointer, (void), {
	if (Module["canvas"]) Module["canvas"].style.cursor = "none";
});

/* A key let go in the same pump as it was pressed waits for the next one:
   a tap shorter than a frame still shows in SDL's key array for a frame. */
EM_JS(int, webvid_next_key, (int first), {
	var keys = Module["kestrinKeys"];
	if (!keys) return 0;
	if (first) keys.pressed = {};
	if (!keys.queue.length) return 0;
	var e = keys.queue[0], code = (e >> 2) & 0x1FF;
	if (e & 2) keys.pressed[code] = 1;
	else if (keys.pressed[code]) return 0;
	return keys.queue.shift();
});

EM_JS(void, webvid_mode, (int w, int h), {
	var canvas = Module["canvas"];
	canvas.width = w;
	canvas.height = h;
	var ctx = canvas.getContext("2d", { alpha: false });
	ctx.fillStyle = "#000";
	ctx.fillRect(0, 0, w, h);
	Module["kestrinScreen"] = { ctx: ctx, image: null, at: 0 };
	if (Module["onVideoMode"]) Module["onVideoMode"](w, h);
});

EM_JS(void, webvid_show, (const void *rgba, int w, int h, int x, int y, int rw, int rh), {
	var s = Module["kestrinScreen"];
	/* A grown heap is a new buffer, and the old view of it is empty. */
	if (!s.image || s.image.data.buffer !== HEAPU8.buffer || s.at !== rgba) {
		s.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
		s.at = rgba;
	}
	s.ctx.putImageData(s.image, 0, 0, x, y, rw, rh);
	/* For the page: how many pictures it has shown, and when the first. */
	Module["shownPictures"] = (Module["shownPictures"] || 0) + 1;
	if (Module["shownPictures"] === 1 && Module["onFirstPicture"]) Module["onFirstPicture"]();
});

EM_JS(void, webvid_quit, (void), {
	var keys = Module["kestrinKeys"];
	if (keys) {
		window.removeEventListener("keydown", keys.down, true);
		window.removeEventListener("keyup", keys.up, true);
		window.removeEventListener("blur", keys.blur);
		var canvas = Module["canvas"];
		canvas.removeEventListener("mousemove", keys.move);
		canvas.removeEventListener("mousedown", keys.press);
		window.removeEventListener("mouseup", keys.release);
		canvas.removeEventListener("contextmenu", keys.menu);
		Module["kestrinKeys"] = null;
	}
	Module["kestrinScreen"] = null;
});

static int WEB_Available(void)
{
	return webvid_available();
}

static void WEB_DeleteDevice(SDL_VideoDevice *device)
{
	SDL_free(device->hidden);
	SDL_free(device);
}

static void WEB_InitOSKeymap(_THIS)
{
	webvid_listen();
}

static void WEB_PumpEvents(_THIS)
{
	int e, first = 1;
	while ((e = webvid_next_key(first)) != 0) {
		first = 0;
		SDL_keysym keysym;
		SDL_memset(&keysym, 0, sizeof keysym);
		keysym.sym = (SDLKey)((e >> 2) & 0x1FF);
		/* Translated only while the program asks, as X's driver does: key
		   presses queued before then carry no character. */
		if (SDL_TranslateUNICODE) keysym.unicode = (Uint16)((e >> 11) & 0xFFFF);
		SDL_PrivateKeyboard((e & 2) ? SDL_PRESSED : SDL_RELEASED, &keysym);
	}
	while ((e = webvid_next_mouse()) != 0) {
		const int kind = (e >> 1) & 3, button = (e >> 3) & 7;
		const Sint16 x = (Sint16)((e >> 6) & 0xFFF), y = (Sint16)((e >> 18) & 0xFFF);
		/* A press where the mouse has not moved to yet moves it there first. */
		if (kind != 2) SDL_PrivateMouseMotion(0, 0, x, y);
		if (kind) SDL_PrivateMouseButton(kind == 1 ? SDL_PRESSED : SDL_RELEASED, (Uint8)button, x, y);
	}
}

static WMcursor *WEB_CreateWMCursor(_THIS, Uint8 *data, Uint8 *mask, int w, int h, int hot_x, int hot_y)
{
	WMcursor *cursor = (WMcursor *)SDL_malloc(sizeof *cursor);
	if (!cursor) SDL_OutOfMemory();
	return cursor;
}

static void WEB_FreeWMCursor(_THIS, WMcursor *cursor)
{
	SDL_free(cursor);
}

/* Taken as the page's, so SDL draws none into the picture. */
static int WEB_ShowWMCursor(_THIS, WMcursor *cursor)
{
	webvid_hide_pointer();
	return 1;
}

static int WEB_VideoInit(_THIS, SDL_PixelFormat *vformat)
{
	/* The depth of the modes the program will ask for; the canvas has
	   none of its own. */
	vformat->BitsPerPixel = 16;
	vformat->BytesPerPixel = 2;
	return 0;
}

static SDL_Rect **WEB_ListModes(_THIS, SDL_PixelFormat *format, Uint32 flags)
{
	return (SDL_Rect **)-1;
}

static SDL_Surface *WEB_SetVideoMode(_THIS, SDL_Surface *current, int width, int height, int bpp, Uint32 flags)
{
	struct SDL_PrivateVideoData *d = this->hidden;
	if (bpp != 16 && bpp != 32) {
		SDL_SetError("The web video driver shows 16 or 32 bits per pixel");
		return NULL;
	}
	SDL_free(d->buffer);
	SDL_free(d->rgba);
	d->buffer = SDL_malloc(width * height * (bpp / 8));
	d->rgba = SDL_malloc(width * height * 4);
	if (!d->buffer || !d->rgba) {
		SDL_free(d->buffer);
		SDL_free(d->rgba);
		d->buffer = NULL;
		d->rgba = NULL;
		SDL_SetError("Couldn't allocate buffer for requested mode");
		return NULL;
	}
	SDL_memset(d->buffer, 0, width * height * (bpp / 8));
	/* The masks SDL gives by default, as the dummy driver's: RGB565 and
	   RGB888, so the pixels are the ones SDL makes anywhere else. */
	if (!SDL_ReallocFormat(current, bpp, 0, 0, 0, 0)) {
		SDL_SetError("Couldn't allocate new pixel format for requested mode");
		return NULL;
	}
	current->flags = flags & SDL_FULLSCREEN;
	d->w = current->w = width;
	d->h = current->h = height;
	current->pitch = current->w * (bpp / 8);
	current->pixels = d->buffer;

	webvid_mode(width, height);
	return current;
}

static int WEB_AllocHWSurface(_THIS, SDL_Surface *surface)
{
	return -1;
}

static void WEB_FreeHWSurface(_THIS, SDL_Surface *surface)
{
}

static int WEB_LockHWSurface(_THIS, SDL_Surface *surface)
{
	return 0;
}

static void WEB_UnlockHWSurface(_THIS, SDL_Surface *surface)
{
}

/* 5 and 6 bits widened by repeating their top bits, so white stays white. */
static void widen_565(const Uint16 *from, Uint32 *to, int n)
{
	int i;
	for (i = 0; i < n; i++) {
		const Uint32 p = from[i];
		const Uint32 r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
		to[i] = 0xFF000000u | ((b << 3 | b >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (r << 3 | r >> 2);
	}
}

static void widen_888(const Uint32 *from, Uint32 *to, int n)
{
	int i;
	for (i = 0; i < n; i++) {
		const Uint32 p = from[i];
		to[i] = 0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
	}
}

static void WEB_UpdateRects(_THIS, int numrects, SDL_Rect *rects)
{
	struct SDL_PrivateVideoData *d = this->hidden;
	SDL_Surface *screen = this->screen;
	int i, y;
	if (!screen || !d->buffer) return;
	for (i = 0; i < numrects; i++) {
		const SDL_Rect *r = &rects[i];
		if (r->w == 0 || r->h == 0) continue;
		for (y = r->y; y < r->y + r->h; y++) {
			const Uint8 *row = (const Uint8 *)d->buffer + y * screen->pitch;
			Uint32 *to = d->rgba + y * d->w + r->x;
			if (screen->format->BytesPerPixel == 2)
				widen_565((const Uint16 *)row + r->x, to, r->w);
			else
				widen_888((const Uint32 *)row + r->x, to, r->w);
		}
		webvid_show(d->rgba, d->w, d->h, r->x, r->y, r->w, r->h);
	}
}

static int WEB_SetColors(_THIS, int firstcolor, int ncolors, SDL_Color *colors)
{
	return 1;
}

static void WEB_VideoQuit(_THIS)
{
	struct SDL_PrivateVideoData *d = this->hidden;
	webvid_quit();
	if (this->screen && this->screen->pixels == d->buffer) this->screen->pixels = NULL;
	SDL_free(d->buffer);
	SDL_free(d->rgba);
	d->buffer = NULL;
	d->rgba = NULL;
}

static SDL_VideoDevice *WEB_CreateDevice(int devindex)
{
	SDL_VideoDevice *device = (SDL_VideoDevice *)SDL_malloc(sizeof(SDL_VideoDevice));
	if (device) {
		SDL_memset(device, 0, sizeof *device);
		device->hidden = (struct SDL_PrivateVideoData *)SDL_malloc(sizeof *device->hidden);
	}
	if (!device || !device->hidden) {
		SDL_OutOfMemory();
		SDL_free(device);
		return NULL;
	}
	SDL_memset(device->hidden, 0, sizeof *device->hidden);

	device->VideoInit = WEB_VideoInit;
	device->ListModes = WEB_ListModes;
	device->SetVideoMode = WEB_SetVideoMode;
	device->SetColors = WEB_SetColors;
	device->UpdateRects = WEB_UpdateRects;
	device->VideoQuit = WEB_VideoQuit;
	device->AllocHWSurface = WEB_AllocHWSurface;
	device->LockHWSurface = WEB_LockHWSurface;
	device->UnlockHWSurface = WEB_UnlockHWSurface;
	device->FreeHWSurface = WEB_FreeHWSurface;
	device->InitOSKeymap = WEB_InitOSKeymap;
	device->PumpEvents = WEB_PumpEvents;
	device->CreateWMCursor = WEB_CreateWMCursor;
	device->FreeWMCursor = WEB_FreeWMCursor;
	device->ShowWMCursor = WEB_ShowWMCursor;
	device->free = WEB_DeleteDevice;
	return device;
}

VideoBootStrap WEBVID_bootstrap = {
	WEBVID_DRIVER_NAME, "kestrin's canvas video driver",
	WEB_Available, WEB_CreateDevice
};

#endif /* SDL_VIDEO_DRIVER_WEB */
