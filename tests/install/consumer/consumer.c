/* SPDX-License-Identifier: MIT */
/* A host of another project: it opens an instance with its own callbacks, reads one text
 * through stdGetMessage and prints each chunk, the version it was compiled with and the
 * banner's first line. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <velmora.h>

/* Runs one fixed text through the library with callbacks built on the C library's heap. main fills
   the callback table, opens an instance and asks for messages until a result other than VM_OK;
   input hands out the text and keeps its place in a static counter between calls. The exit status
   is 0 only when the loop ended at the end of the text. */
static const char kText[] = "Hola. Adios.";
static size_t delivered;

static int32_t VM_CALLBACK input(uintptr_t user, char *buffer, int32_t *count) {
    /* The terminator is not part of the text: sizeof gives 13, so 12 bytes are delivered in all. */
    size_t left = sizeof kText - 1 - delivered;
    (void)user;
    if (left == 0) return VM_INPUT_END;
    /* On entry *count is the room in the buffer, on return the bytes written. With room for 5, the
       calls deliver 5, 5 and 2 bytes, and the next one returns VM_INPUT_END. */
    if ((size_t)*count < left) left = (size_t)*count;
    memcpy(buffer, kText + delivered, left);
    delivered += left;
    *count = (int32_t)left;
    return 0;
}
static void *VM_CALLBACK allocate(uintptr_t user, uint32_t size, int32_t kind) {
    (void)user;
    (void)kind;
    return calloc(1, size);
}
static void *VM_CALLBACK reallocate(uintptr_t user, void *block, uint32_t size) {
    (void)user;
    return realloc(block, size);
}
static void VM_CALLBACK release(uintptr_t user, void *block) {
    (void)user;
    free(block);
}
static TagNode *VM_CALLBACK allocateTag(uintptr_t user) {
    (void)user;
    return (TagNode *)calloc(1, sizeof(TagNode));
}
static void VM_CALLBACK secondTag(uintptr_t user) { (void)user; }

int main(void) {
    VmCallbackSlot callbacks[VM_RESOURCE_SLOTS] = {{0}};
    uintptr_t userData[VM_RESOURCE_SLOTS] = {0};
    int32_t buffers = 0, result;
    char text[VM_MESSAGE_BUFFER_SIZE], attributes[VM_MESSAGE_BUFFER_SIZE];
    const char *banner = stdVers();
    stdOpenFn open = stdOpen;   /* the typedefs fit the entry points */
    int32_t handle;

    callbacks[VM_SLOT_INPUT].input = input;
    callbacks[VM_SLOT_ALLOCATE].allocate = allocate;
    callbacks[VM_SLOT_REALLOCATE].reallocate = reallocate;
    callbacks[VM_SLOT_RELEASE].release = release;
    callbacks[VM_SLOT_ALLOCATE_TAG].allocateTag = allocateTag;
    callbacks[VM_SLOT_SECOND_TAG].secondTag = secondTag;
    handle = open(&buffers, VM_CALLBACK_ARRAY(callbacks), userData, VM_RESOURCE_SLOTS, 0, 0);
    if (handle <= 0) return 1;
    printf("version %d.%d.%d\n", VM_VERSION_MAJOR, VM_VERSION_MINOR, VM_VERSION_PATCH);
    /* strcspn gives the whole length when there is no newline, so a banner of one line prints in
       full. */
    printf("banner %.*s\n", (int)strcspn(banner, "\n"), banner);
    for (;;) {
        MessageBlock block;
        TagNode *tags = NULL;
        /* The block is rebuilt for each message, while both slots reuse the same two arrays; text
           must therefore be printed before the next call. */
        memset(&block, 0, sizeof block);
        block.slots = 2;
        block.slot[0].buffer = text;
        block.slot[0].size = sizeof text;
        block.slot[1].buffer = attributes;
        block.slot[1].size = sizeof attributes;
        result = stdGetMessage(handle, &block, &tags);
        if (result != VM_OK) break;
        printf("chunk |%s|\n", text);
        while (tags != NULL) {
            /* The link is read before free, since the node may not be touched afterwards. */
            TagNode *next = tags->next;
            free(tags);
            tags = next;
        }
    }
    stdClose(handle);
    return result == VM_END_OF_TEXT ? 0 : 1;
}
