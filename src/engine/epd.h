// The "epd" test over op.epd.
#pragma once

// Opens op.epd in the working directory for epd_test; prints "File not
// found" and returns false when there is none.
bool open_epd_file();

// Runs the test over the file open_epd_file opened, reading each line into
// line (size bytes; a longer line keeps its first size - 1 characters).
// Lines that the position command would refuse are skipped. Leaves the last
// position set up; the currmove lines (verbose) and the changes sent during
// the test are the caller's.
void epd_test(char* line, int size);
