// Preloaded into the programs of the sanitizer run (scripts/test-sanitized.sh): keeps Mesa's
// DRI driver (swrast_dri.so under Xvfb) loaded until the process ends, where Mesa would unload
// it when the window system connection closes. The driver keeps blocks in its own globals; once
// it is unmapped LeakSanitizer sees those blocks referenced by nothing and reports them as leaks
// of "<unknown module>", which no suppression can name (suppressions match module, function and
// file names). Kept loaded, the blocks stay reachable and nothing is reported. Every other
// library is unloaded as usual.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

static int is_dri_driver(void* handle) {
    struct link_map* map = NULL;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == NULL || map->l_name == NULL) return 0;
    const char* name = strrchr(map->l_name, '/');
    name = name ? name + 1 : map->l_name;
    const size_t length = strlen(name);
    const char suffix[] = "_dri.so";
    return length >= sizeof suffix - 1 && strcmp(name + length - (sizeof suffix - 1), suffix) == 0;
}

int dlclose(void* handle) {
    static int (*next_dlclose)(void*) = NULL;
    if (next_dlclose == NULL) next_dlclose = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
    if (handle != NULL && is_dri_driver(handle)) return 0;
    return next_dlclose(handle);
}
