# The layers of the suite, lowest first. Each names its folder (or, for a part of one,
# its file), its targets, the layers it may use by their folders, and how much of Qt it
# may reach: none; "Qt Core, Qt Network", for a program without a display; or Qt
# Widgets with more. TOOLKIT_FREE names its targets that reach no Qt all the same.
#
# A layer's targets link only targets of their own layer and of the layers it uses,
# and its sources include only their headers. <drill> stands for the folder of each
# drill of drills/list.txt and <program> for its program: each drill is a layer of its
# own, which no other drill uses. Tests and what they share (tests/ and testing/
# folders), the benchmarks, the fuzz targets and the tools may use every layer.
#
# The README's table of the layers says the same; the layers_* tests hold the build,
# the sources and the README to it.

practice_layer(core/ TARGETS practice_core QT none)
practice_layer(shell/ TARGETS practice_shell USES core/ QT none)
practice_layer(drills/<drill>/ TARGETS <drill>_drill USES shell/ core/ QT none)
practice_layer(drills/ TARGETS practice_drill_list USES drills/<drill>/ shell/ QT none)
practice_layer(record/ TARGETS practice_record USES shell/ core/ QT none)
practice_layer(record/postgres/ TARGETS practice_record_postgres USES record/ shell/ core/ QT none)
practice_layer(coach/ TARGETS practice_coach USES shell/ core/ QT none)
practice_layer(irc/ TARGETS practice_irc USES core/ QT none)
practice_layer(chat/channel.h TARGETS practice_chat_seam QT none)
practice_layer(chat/ TARGETS practice_chat USES chat/channel.h shell/ core/ QT none)
practice_layer(shell/qt/ TARGETS practice_qt USES shell/ irc/ core/ QT "Qt Widgets")
practice_layer(net/ TARGETS practice_net_channel practice_net_driver practice_net_irc practice_channel_module
    USES chat/ chat/channel.h irc/ shell/ core/ QT "Qt Core, Qt Network" TOOLKIT_FREE practice_net_channel)
practice_layer(program/ TARGETS practice_program USES shell/qt/ net/ coach/ record/ shell/ core/ QT "Qt Widgets")
practice_layer(drills/<drill>/main.cpp TARGETS <program> USES program/ drills/<drill>/ QT "Qt Widgets")
practice_layer(scorebook/ TARGETS scorebook_wording scorebook_ui scorebook USES shell/qt/ coach/ record/postgres/ record/ drills/
    shell/ core/ QT "Qt Widgets, Qt Charts" TOOLKIT_FREE scorebook_wording)
practice_layer(web/ TARGETS practice_page practice_web USES scorebook/ coach/ record/ shell/ core/ QT none)
practice_layer(host/ TARGETS practice_host practice_host_program drillhost USES web/ net/ chat/ chat/channel.h irc/ coach/
    record/postgres/ record/ drills/ shell/ core/ QT "Qt Core, Qt Network" TOOLKIT_FREE practice_host)
