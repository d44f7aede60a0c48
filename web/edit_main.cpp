// The editor page's program: voqbrush itself, on the web back end, in a folder of the page's
// own (/files, kept in the browser's IndexedDB) where Load and Save read and write. The page's
// script starts it once, and asks it for the commands not yet saved whenever the page is
// hidden or closed, to keep them as the native editor's recovery file keeps them.
#include <emscripten.h>

#include <cstdint>

#include "buffer/cmd_buffer.h"
#include "editor/recovery.h"
#include "editor/voqbrush.h"
#include "platform/machine/machine.h"

namespace {

// Mounts the page's folder, fills it from IndexedDB and makes it the current directory; then
// the page may put files there before the editor starts.
EM_ASYNC_JS(void, open_page_folder, (), {
  FS.mkdir("/files");
  FS.mount(IDBFS, {}, "/files");
  await new Promise((done) => FS.syncfs(true, (err) => {
    if (err) console.warn("the page's folder could not be read:", err);
    done();
  }));
  FS.chdir("/files");
  if (Module.voqPage.folderReady) await Module.voqPage.folderReady();
});

// The name of a file in the folder that the editor starts with, as `voqbrush FILE` does (the
// recovered commands); empty for none.
EM_JS(void, page_file_to_load, (char* name, int size), { stringToUTF8(Module.voqPage.loading || "", name, size); });

}  // namespace

// Runs the editor, with the file the page names loaded as Load loads it. It ends the module
// when the editor quits.
extern "C" void voq_edit_start() {
  open_page_folder();
  char file[128];
  page_file_to_load(file, sizeof file);
  pc::MachineConfig config;
  config.time = pc::TimeMode::Virtual;
  config.backend = pc::Backend::Web;
  pc::machine_reset(config);
  voqbrush::voqbrush_main(*file ? file : nullptr);
}

// The bytes of the command buffer when they differ from the last file saved or loaded (the
// recovery file's content), else 0; voq_edit_buffer() is where they lie.
extern "C" uint32_t voq_edit_unsaved_length() {
  if (!voqbrush::buffer_unsaved()) return 0;
  return voqbrush::end_of_buffer < voqbrush::kFileBufferSize ? voqbrush::end_of_buffer : voqbrush::kFileBufferSize;
}

extern "C" const unsigned char* voq_edit_buffer() { return voqbrush::filebuffer; }

int main() { return 0; }
