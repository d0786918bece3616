// The team page's live part: new attempts and the channels' state arrive as
// Server-Sent Events and are written into the page as text, never as markup. The
// page is whole without this script.
"use strict";

(function () {
    const body = document.body;
    const stream = body.dataset.stream;
    if (!stream || !window.EventSource)
        return;
    const place = { network: body.dataset.network, channel: body.dataset.channel, trainee: body.dataset.trainee };
    const longest = 20;

    function cell(text, kind) {
        const td = document.createElement("td");
        td.textContent = text;
        if (kind)
            td.className = kind;
        return td;
    }

    function encoded(text) {
        return encodeURIComponent(text).replace(/[!'()*]/g, (c) => "%" + c.charCodeAt(0).toString(16).toUpperCase());
    }

    function traineeLink(attempt) {
        const link = document.createElement("a");
        link.href = "/" + encoded(attempt.network) + "/" + encoded(attempt.channel) + "/" + encoded(attempt.nickname) + "/";
        link.textContent = attempt.nickname;
        const td = document.createElement("td");
        td.appendChild(link);
        return td;
    }

    function sameName(a, b) {
        return typeof a === "string" && typeof b === "string" && a.toLowerCase() === b.toLowerCase();
    }

    function addAttempt(attempt) {
        const table = document.getElementById("latest");
        if (table) {
            const row = document.createElement("tr");
            row.className = (attempt.success ? "success" : "miss") + " new";
            row.appendChild(cell(attempt.time));
            if (!place.trainee)
                row.appendChild(traineeLink(attempt));
            for (const field of ["program", "attempt", "outcome", "reaction", "detail"])
                row.appendChild(cell(attempt[field]));
            const rows = table.tBodies[0];
            rows.insertBefore(row, rows.firstChild);
            while (rows.rows.length > longest)
                rows.deleteRow(rows.rows.length - 1);
            const none = table.closest(".scroll").nextElementSibling;
            if (none && none.classList.contains("none"))
                none.remove();
        }
        for (const row of document.querySelectorAll("tr[data-channel]")) {
            if (row.dataset.network !== attempt.network || !sameName(row.dataset.channel, attempt.channel))
                continue;
            const count = (kind, add) => {
                const td = row.querySelector("td." + kind);
                if (td)
                    td.textContent = String(Number(td.textContent) + add);
            };
            count("attempts", 1);
            count("successes", attempt.success ? 1 : 0);
        }
        const live = document.getElementById("live");
        if (live)
            live.textContent = attempt.nickname + ": " + attempt.attempt + ", " + attempt.outcome +
                (attempt.reaction ? ", " + attempt.reaction : "");
    }

    function showState(state) {
        const drill = state.delay ? state.drill + " at " + state.delay : state.drill;
        const trainee = state.trainee || "nobody";
        const queue = state.queue.length ? state.queue.join(", ") : "nobody";
        if (place.channel && !place.trainee && sameName(place.channel, state.channel) && place.network === state.network) {
            const set = (id, text) => {
                const element = document.getElementById(id);
                if (element)
                    element.textContent = text;
            };
            set("now-drill", drill);
            set("now-trainee", trainee);
            set("now-queue", queue);
        }
        for (const row of document.querySelectorAll("tr[data-channel]")) {
            if (row.dataset.network !== state.network || !sameName(row.dataset.channel, state.channel))
                continue;
            for (const [kind, text] of [["drill", drill], ["trainee", trainee], ["queue", queue]]) {
                const td = row.querySelector("td." + kind);
                if (td)
                    td.textContent = text;
            }
        }
    }

    const source = new EventSource(stream);
    // Tells whoever looks (a test, a curious reader) that the page is live.
    source.addEventListener("open", () => { body.dataset.live = "open"; });
    source.addEventListener("attempt", (event) => addAttempt(JSON.parse(event.data)));
    source.addEventListener("state", (event) => showState(JSON.parse(event.data)));
})();
