# `make` builds the engine as ./varn (`make EXE=name` as ./name) with nothing
# but the compiler; `make run` builds and starts it and `make test` builds and
# runs every test through CMake, both installing missing packages first.
# `make install` copies the engine and its manual page under
# $(DESTDIR)$(PREFIX). `make debug` builds ./varn-debug with the assertions
# on and debugging information, its objects apart from the release ones.
EXE ?= varn
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CXX ?= g++
CXXFLAGS ?= -O3 -DNDEBUG
DEBUG_CXXFLAGS ?= -Og -g -D_GLIBCXX_ASSERTIONS
OBJ_DIR ?= $(BUILD)/make
# A position-dependent executable reaches the global tables by absolute
# address, an instruction and a register fewer per lookup than a PIE.
ENGINE_FLAGS := -std=c++20 -Wall -Wextra -Isrc -pthread -fno-pie
LINK_FLAGS := -no-pie -pthread
PREFIX ?= /usr/local
BINDIR ?= $(PREFIX)/bin
MANDIR ?= $(PREFIX)/share/man

SOURCES := $(wildcard src/*/*.cpp)
OBJECTS := $(patsubst src/%.cpp,$(OBJ_DIR)/%.o,$(SOURCES))

.PHONY: all debug run test unit clean packages install

all: $(EXE)

$(EXE): $(OBJECTS)
	$(CXX) $(CXXFLAGS) $(LDFLAGS) $(LINK_FLAGS) -o $@ $(OBJECTS)

$(OBJ_DIR)/%.o: src/%.cpp
	@mkdir -p $(dir $@)
	$(CXX) $(ENGINE_FLAGS) $(CXXFLAGS) -MMD -MP -c $< -o $@

-include $(OBJECTS:.o=.d)

debug:
	$(MAKE) EXE=varn-debug OBJ_DIR=$(BUILD)/make-debug CXXFLAGS="$(DEBUG_CXXFLAGS)"

run: packages
	$(MAKE) $(EXE)
	./$(EXE)

packages:
	@tools/ensure-packages.sh

$(BUILD)/build.ninja: | packages
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

test: packages $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

unit: packages $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L unit

# The binary goes to bin rather than games: bin is on every user's PATH,
# root's and a match runner's included, on every distribution.
install: $(EXE)
	install -D -m 755 $(EXE) $(DESTDIR)$(BINDIR)/varn
	install -D -m 644 doc/varn.6 $(DESTDIR)$(MANDIR)/man6/varn.6

clean:
	rm -rf $(BUILD) ./$(EXE) ./varn-debug
