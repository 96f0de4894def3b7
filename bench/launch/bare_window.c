/*
 * The smallest WebKitGTK program that shows a page in a window: one GtkWindow
 * holding one WebKitWebView. The launch benchmark runs it next to the
 * application on the same page, so the difference between the two is what
 * the application adds on top of the web engine itself.
 *
 * Usage: bare_window [--sandbox=on|off] [--compositing=default|never] URL
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdio.h>
#include <string.h>

typedef enum { SANDBOX_OFF, SANDBOX_ON } SandboxMode;
typedef enum { COMPOSITING_DEFAULT, COMPOSITING_NEVER } CompositingMode;

typedef struct {
    SandboxMode sandbox;
    CompositingMode compositing;
    const char *url;
} Options;

static void print_usage(FILE *out)
{
    fputs("Usage: bare_window [--sandbox=on|off] [--compositing=default|never] URL\n", out);
}

/* Returns 0 when the arguments make sense, else prints why and returns 2. */
static int parse_options(int argc, char **argv, Options *options)
{
    options->sandbox = SANDBOX_OFF;
    options->compositing = COMPOSITING_DEFAULT;
    options->url = NULL;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "--sandbox=on") == 0) {
            options->sandbox = SANDBOX_ON;
        } else if (strcmp(arg, "--sandbox=off") == 0) {
            options->sandbox = SANDBOX_OFF;
        } else if (strcmp(arg, "--compositing=default") == 0) {
            options->compositing = COMPOSITING_DEFAULT;
        } else if (strcmp(arg, "--compositing=never") == 0) {
            options->compositing = COMPOSITING_NEVER;
        } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            print_usage(stdout);
            return 1;
        } else if (arg[0] == '-' || options->url != NULL) {
            fprintf(stderr, "bare_window: unexpected argument %s\n", arg);
            print_usage(stderr);
            return 2;
        } else {
            options->url = arg;
        }
    }
    if (options->url == NULL) {
        print_usage(stderr);
        return 2;
    }
    return 0;
}

int main(int argc, char **argv)
{
    Options options;
    int status = parse_options(argc, argv, &options);
    if (status != 0) {
        return status == 1 ? 0 : status;
    }

    gtk_init(&argc, &argv);

    /* The sandbox setting only takes effect before the first web view exists. */
    WebKitWebContext *context = webkit_web_context_get_default();
    webkit_web_context_set_sandbox_enabled(context, options.sandbox == SANDBOX_ON);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare WebKit window");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    /* The window owns the view through the container's floating reference. */
    GtkWidget *view = webkit_web_view_new();
    if (options.compositing == COMPOSITING_NEVER) {
        WebKitSettings *settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), options.url);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
