# Start-up file of make on Linux: recipes run by /bin/sh, C and C++ built
# with gcc. make reads it before the makefiles (from /etc/startup.mk under
# ROOTDIR, or the file named by MAKESTARTUP); make -r skips it.

# ---- the shell
# A recipe line that holds none of the shell's metacharacters is started
# directly; one that does goes to $(SHELL) $(SHELLFLAGS) 'line'. Group
# recipes [ ... ] are written to a file ending in $(GROUPSUFFIX) and run by
# $(GROUPSHELL) $(GROUPFLAGS) file.
SHELL       := /bin/sh
SHELLFLAGS  := -c
SHELLMETAS  := =|;&<>()$$`'\"*?[]\#~{}
GROUPSHELL  := /bin/sh
GROUPFLAGS  :=
GROUPSUFFIX := .sh

# ---- the default makefile: makefile, which the built-in rules name, then
# Makefile, the usual spelling on Linux (makefile wins when both exist).
.MAKEFILES : Makefile

# ---- this make itself, never another make found on PATH: under ROOTDIR
# when it is set, else beside the start-up file that was read
# (<root>/etc/startup.mk names <root>/bin/make).
.IMPORT .IGNORE : MAKESTARTUP
.IF $(ROOTDIR)
MAKE := $(ROOTDIR)/bin/make
.ELSIF $(MAKESTARTUP:d:d) == /
MAKE := /bin/make
.ELSE
MAKE := $(MAKESTARTUP:d:d)/bin/make
.END

# ---- tools and their flags
CC       := gcc
CXX      := g++
CPP      := $(CC) -E
CFLAGS   := -O2
CXXFLAGS := -O2
CPPFLAGS :=
LDFLAGS  :=
LDLIBS   :=
AR       := ar
# U: real member dates (today's ar writes 0 by default), so that a library
# made with $(AR) $(ARFLAGS) is up to date on the next run.
ARFLAGS  := rcsU
RM       := rm -f

# Suffixes of this system: objects, libraries, programs.
O := .o
A := .a
E :=

# ---- inference
.SUFFIXES : .o .c .cc .cpp .C .s .S .a

# %-rules; the first prerequisite holding a % is the source.
%.o : %.c
	$(CC) $(CFLAGS) $(CPPFLAGS) -c -o $@ $<

%.o : %.cc
	$(CXX) $(CXXFLAGS) $(CPPFLAGS) -c -o $@ $<

%.o : %.cpp
	$(CXX) $(CXXFLAGS) $(CPPFLAGS) -c -o $@ $<

%.o : %.C
	$(CXX) $(CXXFLAGS) $(CPPFLAGS) -c -o $@ $<

%.o : %.s
	$(CC) -c -o $@ $<

%.o : %.S
	$(CC) $(CPPFLAGS) -c -o $@ $<

# The same as suffix rules, the only inference under .POSIX.
.c.o :
	$(CC) $(CFLAGS) $(CPPFLAGS) -c -o $@ $<

.cc.o :
	$(CXX) $(CXXFLAGS) $(CPPFLAGS) -c -o $@ $<

.cpp.o :
	$(CXX) $(CXXFLAGS) $(CPPFLAGS) -c -o $@ $<

.C.o :
	$(CXX) $(CXXFLAGS) $(CPPFLAGS) -c -o $@ $<

.s.o :
	$(CC) -c -o $@ $<

.S.o :
	$(CC) $(CPPFLAGS) -c -o $@ $<

# A program from one source: make prog builds prog from prog.c (or .cc, .cpp).
.c :
	$(CC) $(CFLAGS) $(CPPFLAGS) $(LDFLAGS) -o $@ $< $(LDLIBS)

.cc :
	$(CXX) $(CXXFLAGS) $(CPPFLAGS) $(LDFLAGS) -o $@ $< $(LDLIBS)

.cpp :
	$(CXX) $(CXXFLAGS) $(CPPFLAGS) $(LDFLAGS) -o $@ $< $(LDLIBS)
