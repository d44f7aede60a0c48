// The host's sound device on SDL: SDL's audio with the driver it picks, or its silent "dummy"
// driver on a host without a sound card.
#include <SDL.h>
#include <dlfcn.h>

#include <condition_variable>
#include <mutex>

#include "platform/host/host_audio_sdl.h"

namespace pc {

namespace {

// The open device (0 when none), whether this module started SDL's audio, and whom the
// device's thread asks for samples.
SDL_AudioDeviceID device = 0;
bool sdl_audio_started = false;
AudioFill device_fill = nullptr;
// A stopped device's thread sleeps in the callback until it is started again or closed: it
// then neither wakes nor works, where SDL's own pause would go on waking it every buffer to
// play silence. Guarded by run_lock.
std::mutex run_lock;
std::condition_variable run_changed;
bool stopped = true;
bool closing = false;

// The device's callback, on SDL's audio thread.
void device_callback(void*, Uint8* stream, int len) {
  device_fill(reinterpret_cast<int16_t*>(stream), size_t(len) / 2);
  std::unique_lock<std::mutex> l(run_lock);
  run_changed.wait(l, [] { return !stopped || closing; });
}

// The ALSA library reports to standard error every step of a failed search for a sound card;
// on a host without one the program runs on silently, so those reports are kept quiet. SDL
// loads the library itself; its error handler is one for the whole process.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}
void silence_alsa_reports() {
  static void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!lib) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(quiet_alsa);
}

// Opens SDL's audio with the driver SDL picks, or with the named one; returns the device.
SDL_AudioDeviceID open_sdl_device(const char* driver, uint32_t rate, int buffer_samples, SDL_AudioSpec* have) {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    const int failed = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, "");
    if (failed) return 0;
    sdl_audio_started = true;
  } else if (driver) {
    return 0;  // audio was started elsewhere with its own driver
  }
  SDL_AudioSpec want{};
  want.freq = int(rate);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = Uint16(buffer_samples);
  want.callback = device_callback;
  // No changes allowed: SDL converts our stream to whatever the device takes.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, have, 0);
  if (!id) sdl_audio_close();
  return id;
}

}  // namespace

HostAudioDevice sdl_audio_open(uint32_t rate, int buffer_samples, AudioFill fill) {
  sdl_audio_close();
  silence_alsa_reports();
  device_fill = fill;
  HostAudioDevice opened;
  SDL_AudioSpec have{};
  device = open_sdl_device(nullptr, rate, buffer_samples, &have);
  opened.heard = device != 0;
  // Without a sound card the sound goes to SDL's silent device, which takes it at the pace
  // of the clock: the chip's queue of writes is played out as time goes instead of piling up.
  if (!device) device = open_sdl_device("dummy", rate, buffer_samples, &have);
  if (!device) return HostAudioDevice{};
  opened.open = true;
  opened.buffer_samples = have.samples;
  {
    std::lock_guard<std::mutex> l(run_lock);
    stopped = true;  // its first callback waits for host_audio_run
  }
  SDL_PauseAudioDevice(device, 0);
  return opened;
}

void sdl_audio_run(bool running) {
  {
    std::lock_guard<std::mutex> l(run_lock);
    stopped = !running;
  }
  run_changed.notify_all();
}

void sdl_audio_close() {
  if (device) {
    {
      std::lock_guard<std::mutex> l(run_lock);
      closing = true;
    }
    run_changed.notify_all();
    SDL_CloseAudioDevice(device);
    device = 0;
    std::lock_guard<std::mutex> l(run_lock);
    closing = false;
  }
  if (sdl_audio_started) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdl_audio_started = false;
  }
}

}  // namespace pc
