// The go command: limits, time allocation and the driver.
#pragma once

void go_command();
