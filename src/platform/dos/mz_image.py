#!/usr/bin/env python3
"""Writes the DOS program: a 32-byte MZ header of the small model, then the linked image (code,
then data from a paragraph boundary). No relocations: CS and SS are given relative to the load
segment, which DOS adds, and the start-up code takes DS from SS. DOS gives the program the
whole 64 KB data segment, for the uninitialised data and the stack above it.

    mz_image.py ELF BINARY OUTPUT   (nm must be on the path)
"""
import struct
import subprocess
import sys

STACK_TOP = 0xFFFC  # the top of the data segment, kept 4-byte aligned
HEADER_BYTES = 32


def symbols(elf):
    out = subprocess.run(["nm", elf], check=True, capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            table[parts[2]] = int(parts[0], 16)
    return table


def main():
    elf, binary, output = sys.argv[1:4]
    sym = symbols(elf)
    image = open(binary, "rb").read()
    data_image, data_bytes, bss_end = sym["__data_image"], sym["__data_bytes"], sym["__bss_end"]
    if sym["_start"] != 0:
        sys.exit("mz_image: _start must stand at offset 0 of the code")
    if len(image) != data_image + data_bytes:
        sys.exit(f"mz_image: the image is {len(image)} bytes, the link says {data_image + data_bytes}")
    if bss_end >= STACK_TOP:
        sys.exit("mz_image: the data leave no room for the stack")
    file_bytes = HEADER_BYTES + len(image)
    # Memory beyond the stored image, in paragraphs: the rest of the 64 KB data segment.
    extra = (data_image + 0x10000 - len(image) + 15) // 16
    header = struct.pack(
        "<2sHHHHHHHHHHHHH4x",
        b"MZ",
        file_bytes % 512,
        (file_bytes + 511) // 512,
        0,                    # relocations
        HEADER_BYTES // 16,   # header paragraphs
        extra,                # minimum extra paragraphs
        extra,                # maximum: no more than it needs
        data_image // 16,     # SS, relative to the load segment
        STACK_TOP,            # SP
        0,                    # checksum
        0,                    # IP
        0,                    # CS, relative to the load segment
        0x1C,                 # the (empty) relocation table
        0,                    # overlay
    )
    assert len(header) == HEADER_BYTES
    with open(output, "wb") as f:
        f.write(header + image)
    stack = STACK_TOP - bss_end
    print(f"{output}: {file_bytes} bytes; code {data_image}, data {data_bytes} + uninitialised "
          f"{bss_end - data_bytes}, stack {stack} of the 64 KB data segment")


if __name__ == "__main__":
    main()
