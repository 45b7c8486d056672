# The timer the DOS figures of bench/dos_times.py are measured with: a .COM program of its own,
# built like the DOS programs.
textshow_dos_compile(${CMAKE_SOURCE_DIR}/bench/dos/timer.cpp ${TEXTSHOW_DOS_DIR}/obj/timer timer_object
  -I${CMAKE_SOURCE_DIR}/tests/dos)
textshow_dos_compile(${CMAKE_SOURCE_DIR}/bench/dos/timer_start.S ${TEXTSHOW_DOS_DIR}/obj/timer timer_start)
textshow_dos_compile(${CMAKE_SOURCE_DIR}/tests/dos/com_start.S ${TEXTSHOW_DOS_DIR}/obj/timer timer_com_start)
# The harness's layout and start-up of a .COM program serve the timer too.
textshow_dos_link(TIMER ${CMAKE_SOURCE_DIR}/tests/dos/com.ld ${timer_com_start} ${timer_start} ${timer_object})
add_custom_target(dos_timer ALL DEPENDS ${TEXTSHOW_DOS_DIR}/obj/TIMER.elf.bin)
