// What the page gives the module: the screen, the waits for a key and for time, the bell, the
// outputs and the end. Each is a function of the page's script; wait_key and wait suspend the
// module until the page has a key or the time has passed. The keys themselves the page hands to
// the module's exports (main.cpp), which queue them in the machine.
#pragma once

#include <cstddef>
#include <cstdint>

#define TEXTSHOW_WEB_IMPORT(name) __attribute__((import_module("env"), import_name(#name)))

extern "C" {

// Shows the rows whose bits (1 << (row-1)) are set in `rows`, from the 4000 PC cells at `cells`,
// and the cursor at (column, row) with the BIOS shape; blink false: bit 7 is a light background.
TEXTSHOW_WEB_IMPORT(screen)
void textshow_web_screen(const uint8_t* cells, uint32_t rows, uint32_t column, uint32_t row, uint32_t startLine,
                         uint32_t endLine, uint32_t blink);
// Text written before the first frame (the usage message): the page shows it as plain text.
TEXTSHOW_WEB_IMPORT(echo) void textshow_web_echo(const char* bytes, size_t count);

// Returns once the page has put a key into the machine's queue (or the break); waits meanwhile.
TEXTSHOW_WEB_IMPORT(wait_key) void textshow_web_wait_key();
// Returns after the time, or at the break; keys typed meanwhile go into the queue.
TEXTSHOW_WEB_IMPORT(wait) void textshow_web_wait(uint32_t milliseconds);
TEXTSHOW_WEB_IMPORT(bell) void textshow_web_bell();

// The outputs: 0 the printer (the browser's print), 1 the file (a download under `name`).
TEXTSHOW_WEB_IMPORT(printer_status) uint32_t textshow_web_printer_status();
TEXTSHOW_WEB_IMPORT(output_open) uint32_t textshow_web_output_open(uint32_t output, const char* name, size_t length);
TEXTSHOW_WEB_IMPORT(output_write)
uint32_t textshow_web_output_write(uint32_t output, const uint8_t* bytes, size_t count);
TEXTSHOW_WEB_IMPORT(output_close) uint32_t textshow_web_output_close(uint32_t output, uint32_t complete);

// Never returns: the page stops the module.
[[noreturn]] TEXTSHOW_WEB_IMPORT(exit) void textshow_web_exit(uint32_t code, uint32_t afterBreak);

}  // extern "C"
