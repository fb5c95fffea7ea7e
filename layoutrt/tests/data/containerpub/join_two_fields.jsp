<vdl:query id="Query_orders_1" database="WORK">
	SELECT "orders.db"."Name", "lines.db"."Text"
	FROM "orders.db", "lines.db"
	WHERE "orders.db"."Id" = "lines.db"."Order" AND "orders.db"."Name" = "lines.db"."Text"
</vdl:query>
		<vdl:table query="Query_orders_1" showHeaders="yes" BORDER=2/>
