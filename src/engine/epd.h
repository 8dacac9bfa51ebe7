// The "epd" test over op.epd.
#pragma once

void epd_test();
