// Encodes a replay's pictures and sound into a video file with FFmpeg's libraries: WebM (VP9
// and Opus), MP4 (H.264 and AAC) or an animated GIF of palette pictures. The bytes go through
// the one file writer, so an old file is replaced only once the new one is whole.
//
// Frames are given at slots of 1/fps second from time 0; a slot without a frame goes on
// showing the frame before it (no bytes are spent on a picture that did not change). Sound is
// given as the machine's own 16-bit mono samples at its rate; they are resampled to the
// codec's rate and stamped from time 0, so the sound keeps in step with the frames.
//
// A video is cut into stretches of a few seconds, each beginning with a key frame, which
// encoders on threads of their own encode side by side while the replay goes on; the muxer
// takes their packets in order. The pictures wait for their encoder as the rows that changed
// from one frame to the next, so a stretch in waiting takes little memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace voqtool {

enum class MediaKind { WebM, Mp4, Gif };

// The kind of file a name's extension asks for (.webm, .mp4, .gif, in any case); false when
// it is none of these.
bool media_kind_for(const std::string& path, MediaKind* kind);

struct MediaSettings {
  MediaKind kind = MediaKind::WebM;
  int width = 960, height = 720;  // frame size (GIF: the mode's own)
  int fps = 30;
  bool sound = true;              // WebM and MP4 carry a sound stream
  int threads = 4;                // encoders at work side by side
};

class MediaWriter {
 public:
  MediaWriter();
  ~MediaWriter();  // abandons a file not finished
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;

  // Starts the file. False, with error() set, when it cannot be made or a codec is missing.
  bool open(const std::string& path, const MediaSettings& settings);
  // The picture shown from slot `slot` on (WebM, MP4): w x h pixels 0x00RRGGBB, the mode's
  // own size, scaled to the frame as the window scales it.
  bool add_picture(const uint32_t* pixels, int w, int h, int64_t slot);
  // The same for a GIF: width x height colour indices (0-15) and the 16 colours 0xRRGGBB.
  bool add_frame_indexed(const uint8_t* pixels, const uint32_t palette[16], int64_t slot);
  // Samples at the machine's audio rate, following those given before.
  bool add_sound(const int16_t* samples, size_t count);
  // Ends the video after slot end_slot - 1 (it lasts end_slot / fps seconds), drains the
  // encoders, writes the file's index and puts the file in place. False with error() set.
  bool finish(int64_t end_slot);
  // Gives the file up: the temporary file goes, an old file stays as it was.
  void abandon();

  // Why the last call failed: an errno's text or the encoder's own.
  const std::string& error() const { return error_; }
  // The errno that stopped the write (0 when the failure was the encoder's).
  int error_number() const { return errno_; }
  // Bytes written to the file so far.
  int64_t bytes_written() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
  std::string error_;
  int errno_ = 0;
};

}  // namespace voqtool
