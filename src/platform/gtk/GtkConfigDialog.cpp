// The configuration dialog and the About box in GTK 3. A script, when given, is played on the
// real widgets once the dialog is up, so it runs the same handlers a user's clicks do.
#include "platform/ConfigDialog.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

namespace voxra::platform {

namespace {

// Holds the widgets and the model. Its address is the user data of every signal and of the script,
// so it must outlive the dialog; it is a local in RunConfigDialog that lasts past the widget
// destruction. A non-empty scriptError ends the script with GTK_RESPONSE_REJECT.
struct Dialog {
    DialogModel* model = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* mode = nullptr;
    GtkWidget* useDesktop = nullptr;
    GtkWidget* volumeLabel = nullptr;
    GtkWidget* volume = nullptr;
    GtkWidget* music = nullptr;
    GtkWidget* sfx = nullptr;
    GtkWidget* gammaLabel = nullptr;
    GtkWidget* gamma = nullptr;
    GtkWidget* fsaa = nullptr;
    GtkWidget* showFps = nullptr;
    GtkWidget* showTime = nullptr;
    GtkWidget* clock12 = nullptr;
    GtkWidget* clock24 = nullptr;
    GtkWidget* exitMove = nullptr;
    GtkWidget* maxFps = nullptr;
    GtkWidget* allMonitors = nullptr;
    bool scripted = false;
    std::string scriptError;
};

// A key missing from the captions shows "voxra" rather than an empty label.
const char* Caption(const DialogModel& m, const char* key)
{
    auto it = m.captions.find(key);
    return it == m.captions.end() ? "voxra" : it->second.c_str();
}

bool Checked(GtkWidget* w) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)); }

// Rows and pixels from our ARGB to a pixbuf's RGB.
GtkWidget* PictureWidget(const DialogPicture& p)
{
    // The pixel array must hold exactly width times height entries; for example, a 4 by 3 picture
    // needs 12. Anything else yields no widget, and callers then leave the picture out.
    if (p.width <= 0 || p.height <= 0 || p.argb.size() != size_t(p.width) * size_t(p.height))
        return nullptr;
    // The pixbuf has no alpha channel and 8 bits per sample, so the alpha byte of each ARGB pixel
    // is dropped.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, p.width, p.height);
    if (!pixbuf)
        return nullptr;
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // Rows may be padded past width times 3 bytes, so each row is addressed by the rowstride.
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint32_t c = p.argb[size_t(y) * p.width + x];
            guchar* out = pixels + y * stride + x * 3;
            // The shifts followed by truncation to a byte pick out red, green and blue; for
            // example, 0xFF336699 gives 0x33, 0x66 and 0x99.
            out[0] = guchar(c >> 16);
            out[1] = guchar(c >> 8);
            out[2] = guchar(c);
        }
    GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
    // The image holds its own reference, so dropping ours here leaves the pixbuf alive as long as
    // the image.
    g_object_unref(pixbuf);
    return image;
}

void UpdateLabels(Dialog& d)
{
    const DialogModel& m = *d.model;
    // The gamma slider draws no value of its own, so this label carries the number; for example, a
    // value of 150 shows the "Gamma" caption followed by "150%".
    std::string gamma = std::string(Caption(m, "Gamma")) + " " +
                        std::to_string(int(gtk_range_get_value(GTK_RANGE(d.gamma)))) + "%";
    gtk_label_set_text(GTK_LABEL(d.gammaLabel), gamma.c_str());
}

// The enabling rules: the mode list only without the desktop's mode, the volume with music or
// effects, the clock style with the clock.
void UpdateEnabled(Dialog& d)
{
    gtk_widget_set_sensitive(d.mode, !Checked(d.useDesktop));
    bool sound = Checked(d.music) || Checked(d.sfx);
    gtk_widget_set_sensitive(d.volume, sound);
    gtk_widget_set_sensitive(d.volumeLabel, sound);
    gtk_widget_set_sensitive(d.clock12, Checked(d.showTime));
    gtk_widget_set_sensitive(d.clock24, Checked(d.showTime));
    UpdateLabels(d);
}

// Shared by every check button made through Check and by the gamma slider, so any change reapplies
// the enabling rules and the label.
void OnChanged(GtkWidget*, gpointer data) { UpdateEnabled(*static_cast<Dialog*>(data)); }

// Setting the toggles fires their signals, but one that already holds the requested value fires
// nothing; the final UpdateEnabled makes sure the enabling always matches the new values.
void SetControls(Dialog& d, const DialogValues& v)
{
    gtk_combo_box_set_active(GTK_COMBO_BOX(d.mode), v.modeIndex);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.useDesktop), v.useDesktop);
    gtk_range_set_value(GTK_RANGE(d.volume), v.masterVolume);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.music), v.enableMusic);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.sfx), v.enableSfx);
    gtk_range_set_value(GTK_RANGE(d.gamma), v.gamma);
    gtk_combo_box_set_active(GTK_COMBO_BOX(d.fsaa), v.fsaaIndex);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.showFps), v.showFps);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.showTime), v.showTime);
    // The two clock buttons are one radio group, so activating one clears the other.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(v.clock24h ? d.clock24 : d.clock12), TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.exitMove), v.exitOnMouseMove);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(d.maxFps), v.maxFps);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.allMonitors), v.allMonitors);
    UpdateEnabled(d);
}

DialogValues ReadControls(const Dialog& d)
{
    DialogValues v;
    // A combo with no selection reports -1, which is clamped to index 0.
    v.modeIndex = std::max(0, gtk_combo_box_get_active(GTK_COMBO_BOX(d.mode)));
    v.useDesktop = Checked(d.useDesktop);
    v.masterVolume = int(gtk_range_get_value(GTK_RANGE(d.volume)));
    v.enableMusic = Checked(d.music);
    v.enableSfx = Checked(d.sfx);
    v.gamma = int(gtk_range_get_value(GTK_RANGE(d.gamma)));
    v.fsaaIndex = std::max(0, gtk_combo_box_get_active(GTK_COMBO_BOX(d.fsaa)));
    v.showFps = Checked(d.showFps);
    v.showTime = Checked(d.showTime);
    // Only the 24-hour button is read; when it is off, the 12-hour style is implied.
    v.clock24h = Checked(d.clock24);
    v.exitOnMouseMove = Checked(d.exitMove);
    v.maxFps = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.maxFps));
    v.allMonitors = Checked(d.allMonitors);
    return v;
}

void ShowAbout(Dialog& d)
{
    const DialogModel& m = *d.model;
    // The About box is modal over the configuration dialog, and the null pointer ends the list of
    // buttons.
    GtkWidget* about = gtk_dialog_new_with_buttons(Caption(m, "AboutCaption"), GTK_WINDOW(d.window), GTK_DIALOG_MODAL,
                                                   Caption(m, "AboutButton"), GTK_RESPONSE_OK, nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new(Caption(m, "AboutCredits")), TRUE, TRUE, 0);
    if (GtkWidget* logo = PictureWidget(m.logo))
        gtk_box_pack_start(GTK_BOX(box), logo, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(about))), box, TRUE, TRUE, 0);
    gtk_widget_show_all(about);
    // A script does not wait for a person to close it.
    if (!d.scripted)
        gtk_dialog_run(GTK_DIALOG(about));
    // The box is destroyed whether it was run or only shown for a script.
    gtk_widget_destroy(about);
}

void OnVisit(GtkWidget*, gpointer data)
{
    Dialog& d = *static_cast<Dialog*>(data);
    // The visit callback is optional; without one, the button does nothing.
    if (d.model->visit)
        d.model->visit();
}
void OnAbout(GtkWidget*, gpointer data) { ShowAbout(*static_cast<Dialog*>(data)); }
void OnRestore(GtkWidget*, gpointer data)
{
    Dialog& d = *static_cast<Dialog*>(data);
    // The defaults callback is optional. Both the Restore response and a script's click end up
    // here.
    if (d.model->defaults)
        SetControls(d, d.model->defaults());
}

// Every check button made here reapplies the enabling rules when toggled.
GtkWidget* Check(const DialogModel& m, const char* key, Dialog& d)
{
    GtkWidget* w = gtk_check_button_new_with_label(Caption(m, key));
    g_signal_connect(w, "toggled", G_CALLBACK(OnChanged), &d);
    return w;
}

GtkWidget* Group(const DialogModel& m, const char* key, GtkWidget* content)
{
    GtkWidget* frame = gtk_frame_new(Caption(m, key));
    gtk_container_set_border_width(GTK_CONTAINER(content), 6);
    gtk_container_add(GTK_CONTAINER(frame), content);
    return frame;
}

// Plays the script's steps on the widgets: "Name=value" sets the control, clicks press the
// buttons; "ok" and "cancel" answer the dialog.
gboolean PlayScript(gpointer data)
{
    // Runs once from the idle queue inside gtk_dialog_run's loop; each return removes the source.
    Dialog& d = *static_cast<Dialog*>(data);
    std::string script = d.model->script;
    size_t pos = 0;
    // When no ';' remains, pos jumps past the end, so a last step without a trailing semicolon
    // still runs. For example, "Gamma=120;ok" yields "Gamma=120" and then "ok". Empty steps from
    // ";;" are skipped.
    while (pos <= script.size()) {
        size_t end = script.find(';', pos);
        std::string step = script.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? script.size() + 1 : end + 1;
        if (step.empty())
            continue;
        // Answering the dialog ends the script at once, and any later steps are ignored.
        if (step == "ok" || step == "cancel") {
            gtk_dialog_response(GTK_DIALOG(d.window), step == "ok" ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
            return G_SOURCE_REMOVE;
        }
        size_t eq = step.find('=');
        // A step without '=' becomes a name with an empty value.
        std::string name = step.substr(0, eq), value = eq == std::string::npos ? "" : step.substr(eq + 1);
        if (name == "click") {
            if (value == "Visit")
                OnVisit(nullptr, &d);
            else if (value == "About")
                ShowAbout(d);
            else if (value == "RestoreDef")
                OnRestore(nullptr, &d);
            else
                d.scriptError = "dialog script: no button " + value;
        } else {
            // The current widget values are read, one field is changed, and all of them are
            // written back, so the change goes through the same controls and enabling rules as a
            // click.
            DialogValues v = ReadControls(d);
            if (SetDialogValue(v, name, value))
                SetControls(d, v);
            else
                d.scriptError = "dialog script: cannot set " + step;
        }
        // The first error answers with GTK_RESPONSE_REJECT, which RunConfigDialog turns into
        // Failed with this message.
        if (!d.scriptError.empty()) {
            gtk_dialog_response(GTK_DIALOG(d.window), GTK_RESPONSE_REJECT);
            return G_SOURCE_REMOVE;
        }
    }
    // A script that never says "ok" or "cancel" ends as Cancel.
    gtk_dialog_response(GTK_DIALOG(d.window), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

} // namespace

DialogResult RunConfigDialog(DialogModel& model, std::string& error)
{
    int argc = 0;
    // With no display, or one GTK cannot open, a script still runs through
    // RunScriptedConfigDialog; without a script the dialog fails.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        if (model.script.empty()) {
            error = "no display for the configuration dialog";
            return DialogResult::Failed;
        }
        return RunScriptedConfigDialog(model, error);
    }
    if (!gtk_init_check(&argc, nullptr)) {
        if (model.script.empty()) {
            error = "the configuration dialog cannot open the display";
            return DialogResult::Failed;
        }
        return RunScriptedConfigDialog(model, error);
    }
    Dialog d;
    d.model = &model;
    d.scripted = !model.script.empty();
    d.window = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(d.window), Caption(model, "OptionsCaption"));
    gtk_window_set_resizable(GTK_WINDOW(d.window), FALSE);
    // Restore uses response 1, which the loop below handles without closing the dialog.
    GtkWidget* restore = gtk_dialog_add_button(GTK_DIALOG(d.window), Caption(model, "RestoreDef"), 1);
    gtk_dialog_add_button(GTK_DIALOG(d.window), Caption(model, "Ok"), GTK_RESPONSE_OK);
    gtk_dialog_add_button(GTK_DIALOG(d.window), Caption(model, "Cancel"), GTK_RESPONSE_CANCEL);
    g_signal_handlers_disconnect_matched(restore, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, nullptr);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 6);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 8);

    GtkWidget* video = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    d.mode = gtk_combo_box_text_new();
    for (const std::string& m : model.modes)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(d.mode), m.c_str());
    d.useDesktop = Check(model, "UseDesktop", d);
    d.allMonitors = Check(model, "AllMonitors", d);
    gtk_box_pack_start(GTK_BOX(video), d.mode, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(video), d.useDesktop, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(video), d.allMonitors, FALSE, FALSE, 0);
    gtk_grid_attach(GTK_GRID(grid), Group(model, "VideoModeSelection", video), 0, 0, 1, 1);

    GtkWidget* sound = gtk_grid_new();
    d.volumeLabel = gtk_label_new(Caption(model, "MasterVolume"));
    // The volume runs from 1 to 100 in steps of 10.
    d.volume = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 1, 100, 10);
    gtk_widget_set_hexpand(d.volume, TRUE);
    d.music = Check(model, "EnableMusic", d);
    d.sfx = Check(model, "EnableSFX", d);
    gtk_grid_attach(GTK_GRID(sound), d.volumeLabel, 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(sound), d.volume, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(sound), d.music, 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(sound), d.sfx, 1, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), Group(model, "SoundControl", sound), 0, 1, 1, 1);

    if (GtkWidget* picture = PictureWidget(model.settingsPicture))
        gtk_grid_attach(GTK_GRID(grid), picture, 1, 0, 1, 2);

    GtkWidget* graphics = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(graphics), 4);
    d.gammaLabel = gtk_label_new("");
    // Gamma runs from 10 to 200, and its number is shown in gammaLabel instead of on the slider.
    d.gamma = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 10, 200, 1);
    gtk_scale_set_draw_value(GTK_SCALE(d.gamma), FALSE);
    gtk_widget_set_hexpand(d.gamma, TRUE);
    g_signal_connect(d.gamma, "value-changed", G_CALLBACK(OnChanged), &d);
    d.fsaa = gtk_combo_box_text_new();
    for (const std::string& level : model.fsaaLevels)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(d.fsaa), level.c_str());
    // The frame limit runs from 0 to 1000.
    d.maxFps = gtk_spin_button_new_with_range(0, 1000, 1);
    gtk_grid_attach(GTK_GRID(graphics), d.gammaLabel, 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(graphics), d.gamma, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(graphics), gtk_label_new(Caption(model, "FullscreenAA")), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(graphics), d.fsaa, 1, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(graphics), gtk_label_new(Caption(model, "MaxFPS")), 0, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(graphics), d.maxFps, 1, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), Group(model, "Graphics", graphics), 0, 2, 1, 1);

    GtkWidget* misc = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    d.showFps = Check(model, "ShowFPS", d);
    d.showTime = Check(model, "ShowTime", d);
    // The 12-hour button starts a new radio group, and the 24-hour button joins it.
    d.clock12 = gtk_radio_button_new_with_label(nullptr, Caption(model, "style12h"));
    d.clock24 = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(d.clock12), Caption(model, "style24h"));
    d.exitMove = Check(model, "ExitMouseMove", d);
    for (GtkWidget* w : {d.showFps, d.showTime, d.clock12, d.clock24, d.exitMove})
        gtk_box_pack_start(GTK_BOX(misc), w, FALSE, FALSE, 0);
    gtk_grid_attach(GTK_GRID(grid), Group(model, "MiscOptions", misc), 1, 2, 1, 1);

    GtkWidget* products = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget* visit = gtk_button_new_with_label(Caption(model, "Visit"));
    GtkWidget* about = gtk_button_new_with_label(Caption(model, "About"));
    g_signal_connect(visit, "clicked", G_CALLBACK(OnVisit), &d);
    g_signal_connect(about, "clicked", G_CALLBACK(OnAbout), &d);
    gtk_box_pack_start(GTK_BOX(products), gtk_label_new(Caption(model, "Visitsite")), TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(products), visit, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(products), about, FALSE, FALSE, 0);
    gtk_grid_attach(GTK_GRID(grid), Group(model, "Products", products), 0, 3, 2, 1);

    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(d.window))), grid, TRUE, TRUE, 0);
    // The initial values and enabling are applied before the window is shown.
    SetControls(d, model.values);
    gtk_widget_show_all(d.window);
    // Queued as an idle source, the script starts only once gtk_dialog_run's loop is running.
    if (d.scripted)
        g_idle_add(PlayScript, &d);

    // Any response other than OK or REJECT, such as Cancel or closing the window, leaves the
    // result at Cancel.
    DialogResult result = DialogResult::Cancel;
    for (;;) {
        int response = gtk_dialog_run(GTK_DIALOG(d.window));
        if (response == 1) { // Restore Defaults keeps the dialog open
            OnRestore(nullptr, &d);
            continue;
        }
        if (response == GTK_RESPONSE_OK) {
            model.values = ReadControls(d);
            result = DialogResult::Ok;
        } else if (response == GTK_RESPONSE_REJECT) {
            error = d.scriptError;
            result = DialogResult::Failed;
        }
        break;
    }
    // Pending events are processed after destruction so the window is really gone before the
    // function returns.
    gtk_widget_destroy(d.window);
    while (gtk_events_pending())
        gtk_main_iteration();
    return result;
}

} // namespace voxra::platform
