// The written account of a replay.
#include "voq/trace_log.h"

#include <cstdio>

#include "voq/trace.h"

namespace voqbrush {

// The lines written so far.
static std::string log_lines;
// Console bytes not yet written as an out line, as hex.
static std::string pending_out;
// The arguments of the command under way.
static std::string pending_args;
// True while the last argument is a raw run that further raw bytes extend.
static bool raw_open = false;

static void put_hex(std::string& to, unsigned byte) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", byte & 0xFF);
  to += hex;
}

static void on_number(int16_t v) {
  raw_open = false;
  pending_args += ' ';
  pending_args += std::to_string(v);
}

static void on_text(const char* t) {
  raw_open = false;
  pending_args += " \"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(t); *p; ++p) {
    if (*p >= 0x20 && *p <= 0x7e && *p != '"' && *p != '\\') {
      pending_args += static_cast<char>(*p);
    } else {
      pending_args += "\\x";
      put_hex(pending_args, *p);
    }
  }
  pending_args += '"';
}

static void on_raw(uint8_t b) {
  if (!raw_open) pending_args += " raw:";
  raw_open = true;
  put_hex(pending_args, b);
}

static void flush_out() {
  if (pending_out.empty()) return;
  log_lines += "out ";
  log_lines += pending_out;
  log_lines += '\n';
  pending_out.clear();
}

static void on_command(uint8_t key) {
  flush_out();
  log_lines += "cmd ";
  if (key >= 0x21 && key <= 0x7e) {
    log_lines += static_cast<char>(key);
  } else {
    log_lines += "\\x";
    put_hex(log_lines, key);
  }
  log_lines += pending_args;
  log_lines += '\n';
  pending_args.clear();
  raw_open = false;
}

static void on_console(uint8_t c) { put_hex(pending_out, c); }

static const voq_trace_hooks kLogHooks = {on_number, on_text, on_raw, on_command, on_console};

void trace_log_begin() {
  log_lines.clear();
  pending_out.clear();
  pending_args.clear();
  raw_open = false;
  voq_trace = &kLogHooks;
}

std::string trace_log_end() {
  flush_out();
  voq_trace = nullptr;
  std::string result;
  result.swap(log_lines);
  return result;
}

}  // namespace voqbrush
