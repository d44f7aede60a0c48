// The page's sound output: plays the machine's samples (mono, at the chip's rate) as they
// are streamed in, resampled to the audio context's rate, with silence while none are there.
"use strict";

// The most sound kept waiting, in seconds: a backlog beyond it (after the machine ran ahead
// while it drew) is dropped, so that what is heard stays with what is shown.
const kMaxQueued = 0.3;
// Sound waited for before playing starts, and again after the queue ran dry: the machine sends
// it once an animation frame, and frames come unevenly.
const kPrebuffer = 0.05;
// The page is told every this many output samples (about 20 ms): the audio clock paces the
// machine where the page paints no frames (a background tab).
const kTickSamples = 1024;

class VoqSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.step = options.processorOptions.sourceRate / sampleRate;  // source samples per output sample
    this.queue = [];   // Float32Arrays waiting
    this.queued = 0;   // samples in them
    this.pos = 0;      // fractional read position in queue[0]
    this.playing = false;
    this.prebuffer = kPrebuffer * options.processorOptions.sourceRate;
    this.sinceTick = 0;
    this.port.onmessage = (e) => {
      this.queue.push(e.data);
      this.queued += e.data.length;
      const max = kMaxQueued * options.processorOptions.sourceRate;
      while (this.queued > max && this.queue.length > 1) {
        this.queued -= this.queue[0].length;
        this.queue.shift();
        this.pos = 0;
      }
    };
  }

  // The sample at the read position, or 0 when nothing is waiting.
  take() {
    while (this.queue.length && this.pos >= this.queue[0].length) {
      this.pos -= this.queue[0].length;
      this.queued -= this.queue[0].length;
      this.queue.shift();
    }
    if (!this.queue.length) {
      this.pos = 0;
      this.playing = false;
      return 0;
    }
    if (!this.playing) {
      if (this.queued < this.prebuffer) return 0;
      this.playing = true;
    }
    const v = this.queue[0][Math.floor(this.pos)];
    this.pos += this.step;
    return v;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    for (let i = 0; i < out.length; ++i) out[i] = this.take();
    this.sinceTick += out.length;
    if (this.sinceTick >= kTickSamples) {
      this.sinceTick = 0;
      this.port.postMessage(0);
    }
    return true;
  }
}

registerProcessor("voq-sound", VoqSound);
